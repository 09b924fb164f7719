#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "appshell/args.h"
#include "appshell/text.h"

// One header line as sent or as received (the value untrimmed).
struct HeaderField {
  std::string name;
  std::string value;
};
using HeaderFields = std::vector<HeaderField>;

// Letter case ignored for A to Z only (appshell::ascii_lower): header names are ASCII.
bool ascii_iequals(std::string_view a, std::string_view b);
std::string_view trim_blanks(std::string_view text);

// An HTTP token (RFC 9110): non-empty, visible ASCII without delimiters.
bool is_http_token(std::string_view text);
// Tab, space and the visible characters 0x21 to 0x7E only: what we send, and what we pass on to the page.
bool is_plain_header_value(std::string_view value);

// The first field of that name, letter case ignored; nullptr when there is none.
const HeaderField* find_header(const HeaderFields& fields, std::string_view name);
void remove_headers(HeaderFields& fields, std::string_view name);

// Lower-case name to the trimmed value of the first line of that name; a name that is not an HTTP token, or whose
// first value holds anything but tab and 0x20 to 0x7E, gets no entry, even if a later line of that name would do.
appshell::StringMap response_header_map(const HeaderFields& fields);
