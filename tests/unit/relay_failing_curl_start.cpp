// For the test program of a libcurl that cannot start: its curl_global_init always fails, and counts its calls.
#include <curl/curl.h>

#include <atomic>

namespace failing_curl_start {
std::atomic<int> calls{0};
}

extern "C" CURLcode curl_global_init(long /*flags*/) {
  ++failing_curl_start::calls;
  return CURLE_FAILED_INIT;
}
