#pragma once
#include <string_view>

namespace appshell {

// Whole-text wildcard match used for URL scopes and label patterns: "*" matches any run of
// characters ("/" included, the empty run too); every other character must be equal, case
// counts, except that "/" and "\" count as the same character.
bool wildcard_match(std::string_view pattern, std::string_view text);

}  // namespace appshell
