/*
 * String helpers: replacing every occurrence of a mark, and lower-casing ASCII letters through the
 * char overload.
 */
#include "appshell/text.h"

#include <algorithm>

namespace appshell {

std::string replace_all(std::string text, std::string_view mark, std::string_view value) {
  // The search resumes after the inserted value, so replacing "a" with "aa" in "aa" gives "aaaa".
  for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
    text.replace(at, mark.size(), value);
  return text;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) { return ascii_lower(c); });
  return out;
}

}  // namespace appshell
