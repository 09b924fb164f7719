/*
 * Checks and looks up header fields held as name and value pairs. Names compare case-insensitively
 * over ASCII letters only, names and values are tested against fixed character sets, and
 * response_header_map turns received lines into the lower-case map a page reads, keeping only each
 * name's first line.
 */
#include "portal_headers.h"

#include <algorithm>
#include <unordered_set>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_token_char(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  // Setting bit 0x20 folds A to Z onto a to z ('G' 0x47 becomes 'g' 0x67); bytes of 0x80 and above
  // stay outside that range.
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

bool ascii_iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return appshell::ascii_lower(x) == appshell::ascii_lower(y);
         });
}

// CR and LF are stripped too, since received values may still end in them.
std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (is_blank(text.front()) || text.front() == '\r' || text.front() == '\n'))
    text.remove_prefix(1);
  while (!text.empty() && (is_blank(text.back()) || text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

bool is_http_token(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return is_token_char(c); });
}

// An empty value passes.
bool is_plain_header_value(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](unsigned char c) { return c == '\t' || (c >= 0x20 && c <= 0x7e); });
}

const HeaderField* find_header(const HeaderFields& fields, std::string_view name) {
  auto it =
      std::find_if(fields.begin(), fields.end(), [&](const HeaderField& f) { return ascii_iequals(f.name, name); });
  return it == fields.end() ? nullptr : &*it;
}

void remove_headers(HeaderFields& fields, std::string_view name) {
  // Removes every field of that name, not only the first.
  std::erase_if(fields, [&](const HeaderField& f) { return ascii_iequals(f.name, name); });
}

appshell::StringMap response_header_map(const HeaderFields& fields) {
  appshell::StringMap map;
  std::unordered_set<std::string> decided;
  for (const HeaderField& field : fields) {
    // Anything but a token (a byte of 0x80 or more, a blank before the colon) is no header name a page can read.
    if (!is_http_token(field.name)) continue;
    std::string name = appshell::ascii_lower(field.name);
    // A name is marked decided even when its first value fails the check below, so a later line
    // cannot supply it.
    if (!decided.insert(name).second) continue;  // only the first line of a name counts
    std::string_view value = trim_blanks(field.value);
    if (is_plain_header_value(value)) map.emplace(std::move(name), std::string(value));
  }
  return map;
}
