// A redirect answer and the request it may turn into a follow-up. Input lines: the method, the status, the current
// URL, then the answer's header lines "Name: value". The request carries a body and headers that must not travel.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "relay/portal_redirect.h"

namespace {

std::string take_line(std::string_view& rest) {
  const std::size_t end = std::min(rest.find('\n'), rest.size());
  std::string line(rest.substr(0, end));
  rest.remove_prefix(std::min(end + 1, rest.size()));
  return line;
}

template <class T>
bool is_one_of(const T& value, std::initializer_list<T> options) {
  return std::find(options.begin(), options.end(), value) != options.end();
}

bool is_one_of_methods(std::string_view method, std::initializer_list<std::string_view> methods) {
  return is_one_of(method, methods);
}

bool same_request(const OutgoingRequest& a, const OutgoingRequest& b) {
  const auto same_field = [](const HeaderField& x, const HeaderField& y) {
    return x.name == y.name && x.value == y.value;
  };
  return a.method == b.method && a.url == b.url && a.body == b.body && a.ask_gzip == b.ask_gzip &&
         std::equal(a.headers.begin(), a.headers.end(), b.headers.begin(), b.headers.end(), same_field);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  OutgoingRequest request;
  request.method = take_line(rest);
  IncomingResponse response;
  for (const char c : take_line(rest))
    if (c >= '0' && c <= '9') response.status = static_cast<std::uint16_t>(response.status * 10 + (c - '0'));
  request.url = take_line(rest);
  request.body = "secret body";
  request.headers = {{"Cookie", "a=1"}, {"X-Keep", "1"}, {"AUTHORIZATION", "Bearer t"}, {"Content-Length", "11"}};
  while (!rest.empty()) {
    const std::string line = take_line(rest);
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) response.headers.push_back({line.substr(0, colon), line.substr(colon + 1)});
  }

  const OutgoingRequest before = request;
  const auto followed = follow_redirect(request, response);
  if (!followed || !followed.value()) {
    // Refused or answered as it is: nothing of the request changes, so nothing travels anywhere new.
    FUZZ_CHECK(same_request(request, before));
    if (!followed) FUZZ_CHECK(followed.error().find("insecure redirect") != std::string::npos);
    return 0;
  }
  FUZZ_CHECK(find_header(response.headers, "location"));
  // The page's headers only ever travel encrypted.
  FUZZ_CHECK(request.url.starts_with("https://"));
  FUZZ_CHECK(!request.url.empty() && !request.body);
  const int status = response.status;
  if (is_one_of(status, {301, 302, 303}))
    FUZZ_CHECK(request.method == (is_one_of_methods(before.method, {"GET", "HEAD"}) ? before.method : "GET"));
  else
    FUZZ_CHECK(is_one_of(status, {307, 308}) && is_one_of_methods(before.method, {"GET", "HEAD", "OPTIONS", "TRACE"}) &&
               request.method == before.method);
  // Credentials and the old length stay behind; every other header travels on unchanged.
  FUZZ_CHECK((request.headers.size() == 1 && request.headers[0].name == "X-Keep" && request.headers[0].value == "1"));
  return 0;
}
