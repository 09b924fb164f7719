#pragma once
#include <string>
#include <string_view>

namespace appshell {

// Replaces every occurrence of `mark` in `text`; used to fill the shell's page-script templates.
std::string replace_all(std::string text, std::string_view mark, std::string_view value);

}  // namespace appshell
