// A libcurl whose process-wide start fails must not be used: every call ends with the reason, and nothing is sent.
// This program's curl_global_init always fails (relay_failing_curl_start.cpp).
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>

#include "relay_call.h"
#include "relay_fake_portal.h"

namespace failing_curl_start {
extern std::atomic<int> calls;
}

namespace {

TEST(RelayClientStart, AFailedStartEndsEveryCallWithItsReason) {
  fake_portal::Server portal([](const fake_portal::Request&) { return fake_portal::Reply{200}; });
  const std::string url = portal.base_url() + "api/ping";
  for (int round = 0; round < 3; ++round) {
    const relay_call::Outcome outcome = relay_call::call({{"url", url}, {"method", "GET"}}, portal.base_url());
    ASSERT_TRUE(outcome.answered);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.text, url + ": request: cannot start the client: " + curl_easy_strerror(CURLE_FAILED_INIT));
  }
  EXPECT_EQ(portal.connections(), 0);
  EXPECT_EQ(failing_curl_start::calls.load(), 1);  // tried once: libcurl's start is not to be repeated
}

}  // namespace
