// The portal's response header lines as the relay passes them on. Input: lines "Name: value" (the value as it
// came, untrimmed). Each name appears once, in lower case, with the trimmed value of its first line, and only
// when the name is an HTTP token and that value is plain visible ASCII.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "relay/portal_headers.h"

namespace {

HeaderFields read_fields(std::string_view text) {
  HeaderFields fields;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    fields.push_back({std::string(line.substr(0, colon)), std::string(line.substr(colon + 1))});
  }
  return fields;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const HeaderFields fields = read_fields(std::string_view(reinterpret_cast<const char*>(data), size));
  const appshell::StringMap map = response_header_map(fields);

  for (const auto& [name, value] : map) {
    FUZZ_CHECK(is_http_token(name));
    FUZZ_CHECK(std::none_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
    FUZZ_CHECK(is_plain_header_value(value));
    FUZZ_CHECK(value.empty() || (!is_blank(value.front()) && !is_blank(value.back())));
    const HeaderField* first = find_header(fields, name);
    FUZZ_CHECK(first && trim_blanks(first->value) == value);
  }
  for (const HeaderField& field : fields) {
    const HeaderField* first = find_header(fields, field.name);
    FUZZ_CHECK(map.contains(appshell::ascii_lower(field.name)) ==
               (is_http_token(field.name) && is_plain_header_value(trim_blanks(first->value))));
  }
  return 0;
}
