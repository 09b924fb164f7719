// The client keeps every promise it sets up, or sends nothing: an option libcurl refuses (the compiled-in roots, no
// proxy, https and http only, TLS 1.2 and verification among them) or a header line that cannot be added ends the
// call with a text before a connection is made; nothing falls back to libcurl's defaults.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "relay_call.h"
#include "relay_curl_refusals.h"
#include "relay_fake_portal.h"

namespace {

using nlohmann::json;
using relay_call::call;

fake_portal::Reply ok_reply(const fake_portal::Request&) { return {200, {{"X-Seen", "1"}}, "fine"}; }

std::string option_name(CURLoption option) {
  const curl_easyoption* known = curl_easy_option_by_id(option);
  return known ? known->name : std::to_string(static_cast<int>(option));
}

// Calls that between them set every option the client knows: a body, a HEAD, the client's own User-Agent or not.
std::vector<json> calls(const std::string& base) {
  return {
      {{"url", base + "api/save"}, {"method", "POST"}, {"body", "abc"}, {"headers", {{"X-Page", "1"}}}},
      {{"url", base + "api/head"}, {"method", "HEAD"}, {"headers", {{"User-Agent", "Page/1"}}}},
  };
}

TEST(RelayClientSetup, EveryRefusedOptionEndsTheCallBeforeAnythingIsSent) {
  fake_portal::Server portal(ok_reply);
  for (const json& args : calls(portal.base_url())) {
    curl_refusals::forget_options();
    ASSERT_TRUE(call(args, portal.base_url()).ok) << args.dump();
    const std::vector<CURLoption> options = curl_refusals::options_set();
    // The promises themselves are among what is set (and so among what is refused below).
    for (const CURLoption promise : {CURLOPT_CAINFO_BLOB, CURLOPT_CAPATH, CURLOPT_PROXY, CURLOPT_NOPROXY,
                                     CURLOPT_PROTOCOLS_STR, CURLOPT_SSLVERSION, CURLOPT_SSL_VERIFYPEER,
                                     CURLOPT_SSL_VERIFYHOST, CURLOPT_FOLLOWLOCATION, CURLOPT_HTTPHEADER})
      EXPECT_NE(std::find(options.begin(), options.end(), promise), options.end()) << option_name(promise);

    for (const CURLoption option : options) {
      const int connections = portal.connections();
      curl_refusals::RefuseOption refuse(option, CURLE_NOT_BUILT_IN);
      const relay_call::Outcome outcome = call(args, portal.base_url());
      ASSERT_TRUE(outcome.answered);
      EXPECT_FALSE(outcome.ok) << option_name(option);
      EXPECT_EQ(outcome.text, args["url"].get<std::string>() + ": request: option " + option_name(option) +
                                  " refused: " + curl_easy_strerror(CURLE_NOT_BUILT_IN));
      EXPECT_EQ(portal.connections(), connections) << option_name(option) << " refused, yet the call connected";
    }
  }
}

// A line left out would change the request: the page's own header, or one of the client's that keeps curl from adding
// its own (a form Content-Type, "Expect: 100-continue") or asks for gzip.
TEST(RelayClientSetup, AHeaderLineThatCannotBeAddedFailsTheCall) {
  fake_portal::Server portal(ok_reply);
  const std::string url = portal.base_url() + "api/save";
  const json args = {{"url", url},
                     {"method", "POST"},
                     {"body", "abc"},
                     {"headers", {{"X-First", "1"}, {"Authorization", "Bearer secret-token"}}}};
  struct Case {
    const char* line_prefix;
    const char* header;
  } cases[] = {
      {"Authorization", "Authorization"}, {"X-First", "X-First"}, {"accept-encoding", "accept-encoding"},
      {"Content-Type:", "Content-Type"},  {"Expect:", "Expect"},
  };
  for (const Case& c : cases) {
    curl_refusals::RefuseHeaderLine refuse(c.line_prefix);
    const relay_call::Outcome outcome = call(args, portal.base_url());
    ASSERT_TRUE(outcome.answered);
    EXPECT_FALSE(outcome.ok) << c.header;
    // Named, never quoted: the value may be a credential.
    EXPECT_EQ(outcome.text, url + ": request: cannot add the header " + c.header);
  }
  EXPECT_EQ(portal.connections(), 0);
  EXPECT_TRUE(call(args, portal.base_url()).ok);  // and with every line added, the same call goes through
}

}  // namespace
