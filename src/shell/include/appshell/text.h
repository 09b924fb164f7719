#pragma once
#include <string>
#include <string_view>

namespace appshell {

// Replaces every occurrence of `mark` in `text`; used to fill the shell's page-script templates.
std::string replace_all(std::string text, std::string_view mark, std::string_view value);

// A to Z become a to z; every other byte stays as it is, whatever the locale. For the ASCII names of protocols.
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string ascii_lower(std::string_view text);

}  // namespace appshell
