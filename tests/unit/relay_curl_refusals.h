#pragma once
// The test programs that link relay_curl_refusals.cpp reach libcurl's curl_easy_setopt and curl_slist_append through
// stand-ins of their own: each passes the call on to libcurl and notes it, unless a test has told it to refuse, as a
// libcurl without that option or out of memory would.
#include <curl/curl.h>

#include <string>
#include <vector>

namespace curl_refusals {

// Every option set since the last call to forget_options(), in order.
std::vector<CURLoption> options_set();
void forget_options();

// While it lives, setting `option` fails with `code` and reaches libcurl no more.
class RefuseOption {
 public:
  RefuseOption(CURLoption option, CURLcode code);
  ~RefuseOption();
  RefuseOption(const RefuseOption&) = delete;
  RefuseOption& operator=(const RefuseOption&) = delete;
};

// While it lives, appending a header line that begins with `prefix` fails (returns no list).
class RefuseHeaderLine {
 public:
  explicit RefuseHeaderLine(std::string prefix);
  ~RefuseHeaderLine();
  RefuseHeaderLine(const RefuseHeaderLine&) = delete;
  RefuseHeaderLine& operator=(const RefuseHeaderLine&) = delete;
};

}  // namespace curl_refusals
