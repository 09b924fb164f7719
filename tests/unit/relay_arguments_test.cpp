// bw_fetch's arguments and its portal check: what the page may send, what is refused before any traffic.
#include <gtest/gtest.h>

#include <set>

#include "relay_call.h"
#include "relay_fake_portal.h"

namespace {

using nlohmann::json;
using relay_call::call;

// Answers every request with status 200 and the body "ok": the refusal test needs a live portal
// only to count its connections, the others need calls that succeed.
fake_portal::Reply ok_reply(const fake_portal::Request&) { return {200, {}, "ok"}; }

// One call bw_fetch must turn down, with `what` printed on a failed expectation to tell the cases
// apart.
struct Refusal {
  const char* what;
  json args;
  std::string expected;  // an argument error names its key; the URL check answers "nicht erlaubt"
};

// Each case must end in a failure, and one connection count after the loop shows that none reached
// the portal. With url and method both wrong only url is named, and a bad body is reported even
// for a URL the check would refuse, so arguments are read before the URL is checked.
TEST(BwFetchArguments, RefusesBadCallsWithoutTraffic) {
  fake_portal::Server portal(ok_reply);
  const std::string base = portal.base_url();  // https://localhost:<port>/
  const std::string api = base + "api/x";
  const std::vector<Refusal> cases = {
      {"no url", {{"method", "GET"}}, "argument 'url'"},
      {"url not a string", {{"url", 5}, {"method", "GET"}}, "argument 'url'"},
      {"url null", {{"url", nullptr}, {"method", "GET"}}, "argument 'url'"},
      {"url first of two bad keys", {{"url", 5}, {"method", 5}}, "argument 'url'"},
      {"no method", {{"url", api}}, "argument 'method'"},
      {"method not a string", {{"url", api}, {"method", json::array()}}, "argument 'method'"},
      {"body a number", {{"url", api}, {"method", "POST"}, {"body", 5}}, "argument 'body'"},
      {"body an object", {{"url", api}, {"method", "POST"}, {"body", json::object()}}, "argument 'body'"},
      {"headers an array", {{"url", api}, {"method", "GET"}, {"headers", json::array()}}, "argument 'headers'"},
      {"headers a text", {{"url", api}, {"method", "GET"}, {"headers", "x"}}, "argument 'headers'"},
      {"header value a number",
       {{"url", api}, {"method", "GET"}, {"headers", {{"a", "1"}, {"b", 2}}}},
       "argument 'headers'"},
      {"arguments read before the URL check",
       {{"url", "https://elsewhere.example/"}, {"method", "GET"}, {"body", 1}},
       "argument 'body'"},
      {"other host", {{"url", "https://elsewhere.example/api"}, {"method", "GET"}}, "nicht erlaubt"},
      {"upper-case scheme", {{"url", "HTTPS://" + api.substr(8)}, {"method", "GET"}}, "nicht erlaubt"},
      {"upper-case host", {{"url", "https://LOCALHOST" + api.substr(17)}, {"method", "GET"}}, "nicht erlaubt"},
      {"base without its slash", {{"url", base.substr(0, base.size() - 1)}, {"method", "GET"}}, "nicht erlaubt"},
      {"plain http", {{"url", "http://" + api.substr(8)}, {"method", "GET"}}, "nicht erlaubt"},
      {"base as a later part", {{"url", "https://elsewhere.example/?" + base}, {"method", "GET"}}, "nicht erlaubt"},
      {"empty url", {{"url", ""}, {"method", "GET"}}, "nicht erlaubt"},
  };
  for (const Refusal& c : cases) {
    // call runs bw_fetch with `base` as the allowed prefix and returns whatever its responder was
    // given.
    const relay_call::Outcome outcome = call(c.args, base);
    ASSERT_TRUE(outcome.answered) << c.what;
    EXPECT_FALSE(outcome.ok) << c.what;
    // The URL check's text is compared whole; an argument error need only contain the key's name
    // and the command name, so its other wording is free.
    if (c.expected == "nicht erlaubt") {
      EXPECT_EQ(outcome.text, "nicht erlaubt") << c.what;
    } else {
      EXPECT_NE(outcome.text.find(c.expected), std::string::npos) << c.what << ": " << outcome.text;
      EXPECT_NE(outcome.text.find("bw_fetch"), std::string::npos) << c.what << ": " << outcome.text;
    }
  }
  EXPECT_EQ(portal.connections(), 0);
}

// A URL that is exactly the base, slash included, passes the prefix check, and the request's
// target is then "/".
TEST(BwFetchArguments, UrlEqualToTheBasePasses) {
  fake_portal::Server portal(ok_reply);
  const relay_call::Outcome outcome = call({{"url", portal.base_url()}, {"method", "GET"}}, portal.base_url());
  ASSERT_TRUE(outcome.ok) << outcome.text;
  ASSERT_EQ(portal.requests().size(), 1u);
  EXPECT_EQ(portal.requests()[0].target, "/");
}

TEST(BwFetchArguments, BodyVariantsReachThePortalAsTheyShould) {
  struct Case {
    const char* what;
    json args;
    bool has_content_length;
    std::string body;
  };
  fake_portal::Server portal(ok_reply);
  const std::string url = portal.base_url() + "api/echo";
  // Absent and null bodies send no Content-Length, while an empty text sends the header with an
  // empty body; the non-ASCII character must arrive byte for byte.
  const std::vector<Case> cases = {
      {"absent", {{"url", url}, {"method", "POST"}}, false, ""},
      {"null", {{"url", url}, {"method", "POST"}, {"body", nullptr}}, false, ""},
      {"empty", {{"url", url}, {"method", "POST"}, {"body", ""}}, true, ""},
      {"text", {{"url", url}, {"method", "PUT"}, {"body", "{\"a\":\"ä\"}"}}, true, "{\"a\":\"ä\"}"},
  };
  for (const Case& c : cases) {
    const relay_call::Outcome outcome = call(c.args, portal.base_url());
    ASSERT_TRUE(outcome.ok) << c.what << ": " << outcome.text;
    // back() is the request this case just made, since every case ends with a successful call.
    const fake_portal::Request seen = portal.requests().back();
    EXPECT_EQ(seen.method, c.args["method"].get<std::string>()) << c.what;
    EXPECT_EQ(seen.has_content_length, c.has_content_length) << c.what;
    EXPECT_EQ(seen.body, c.body) << c.what;
    // The page labels its body itself; the client adds no Content-Type and no Expect.
    EXPECT_FALSE(seen.header("content-type")) << c.what;
    EXPECT_FALSE(seen.header("expect")) << c.what;
  }
}

TEST(BwFetchArguments, NoPageHeadersMeansOnlyTheClientsOwn) {
  fake_portal::Server portal(ok_reply);
  const json plain = {{"url", portal.base_url() + "api"}, {"method", "GET"}};
  json with_null = plain, with_empty = plain;
  with_null["headers"] = nullptr;
  with_empty["headers"] = json::object();
  for (const json& args : {plain, with_null, with_empty}) ASSERT_TRUE(call(args, portal.base_url()).ok) << args;

  for (const fake_portal::Request& seen : portal.requests()) {
    std::set<std::string> names;
    for (const auto& [name, value] : seen.headers) {
      std::string lower = name;
      // Names are lowered to compare them regardless of case; the cast to unsigned char keeps
      // std::tolower defined for bytes above 127.
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      names.insert(lower);
    }
    // Exactly these four names: an added header such as Content-Type or Expect, or a missing one,
    // fails the comparison.
    EXPECT_EQ(names, (std::set<std::string>{"host", "user-agent", "accept", "accept-encoding"}));
    EXPECT_EQ(seen.header("accept"), "*/*");
    EXPECT_EQ(seen.header("accept-encoding"), "gzip");
    EXPECT_EQ(seen.header("host"), "localhost:" + std::to_string(portal.port()));
  }
}

}  // namespace
