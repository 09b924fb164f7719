// Redirects: how many are followed, how method and body change, and what a follow-up leaves behind.
#include <gtest/gtest.h>

#include "relay/portal_redirect.h"
#include "relay_call.h"
#include "relay_fake_portal.h"

namespace {

using nlohmann::json;
using relay_call::call;
using relay_call::parse;

// "/hops/N" redirects to "/hops/N-1" with `status`; "/hops/0" answers 200 "arrived".
fake_portal::Server::Handler hops(int status) {
  // The number after the last slash is the hops left, e.g. "/hops/3" answers with status and
  // Location "/hops/2". std::stoi throws on a target without a trailing number.
  return [status](const fake_portal::Request& request) {
    const int left = std::stoi(request.target.substr(request.target.rfind('/') + 1));
    if (left == 0) return fake_portal::Reply{200, {}, "arrived"};
    return fake_portal::Reply{status, {{"Location", "/hops/" + std::to_string(left - 1)}}, "moved"};
  };
}

json request(const fake_portal::Server& portal, const std::string& path, const std::string& method = "GET") {
  return {{"url", portal.base_url() + path}, {"method", method}};
}

TEST(PortalRedirects, FourAreFollowedAndAFifthIsAnError) {
  fake_portal::Server portal(hops(302));
  const relay_call::Outcome four = call(request(portal, "hops/4"), portal.base_url());
  ASSERT_TRUE(four.ok) << four.text;
  EXPECT_EQ(parse(four).status, 200);
  EXPECT_EQ(parse(four).body, "arrived");
  // For hops/4, the requests are 4, 3, 2, 1 and 0: four redirects followed and five requests in
  // all.
  EXPECT_EQ(portal.requests().size(), 5u);

  const relay_call::Outcome five = call(request(portal, "hops/5"), portal.base_url());
  EXPECT_FALSE(five.ok);
  // For hops/5, hops 5 down to 2 use up the four redirects, so the redirect answered by hops/1 is
  // the fifth. The error text must start with that URL; rfind(x, 0) == 0 is a starts-with test.
  EXPECT_EQ(five.text.rfind(portal.base_url() + "hops/1: too many redirects: ", 0), 0u) << five.text;
}

TEST(PortalRedirects, FifthRedirectStatusIsAnErrorEvenWithoutLocation) {
  fake_portal::Server portal([](const fake_portal::Request& request) {
    if (request.target == "/hops/0") return fake_portal::Reply{300, {}, "choose"};
    return hops(301)(request);
  });
  // hops/4 follows four 301s, and the fifth 3xx answer, the 300 without Location from hops/0, is
  // expected to fail.
  const relay_call::Outcome after_four = call(request(portal, "hops/4"), portal.base_url());
  EXPECT_FALSE(after_four.ok);
  EXPECT_NE(after_four.text.find(": too many redirects: "), std::string::npos) << after_four.text;

  // Fewer than four before it: an answer without Location is returned as it is.
  const relay_call::Outcome after_one = call(request(portal, "hops/1"), portal.base_url());
  ASSERT_TRUE(after_one.ok) << after_one.text;
  EXPECT_EQ(parse(after_one).status, 300);
  EXPECT_EQ(parse(after_one).body, "choose");
}

TEST(PortalRedirects, MethodAndBodyOfTheFollowUp) {
  struct Case {
    int status;
    const char* method;
    const char* followed_as;  // nullptr: the redirect answer itself is the reply
  };
  // Taken together, the cases expect 307 and 308 to be followed only for GET, HEAD and OPTIONS,
  // while 301, 302 and 303 turn POST into GET. The method match is case-sensitive ("get" is not
  // followed), and 305 is never followed.
  const std::vector<Case> cases = {
      {301, "POST", "GET"},     {302, "POST", "GET"}, {303, "POST", "GET"},        {303, "PUT", "GET"},
      {302, "HEAD", "HEAD"},    {303, "GET", "GET"},  {307, "POST", nullptr},      {308, "POST", nullptr},
      {308, "DELETE", nullptr}, {307, "GET", "GET"},  {308, "OPTIONS", "OPTIONS"}, {307, "get", nullptr},
      {305, "GET", nullptr},
  };
  for (const Case& c : cases) {
    fake_portal::Server portal(hops(c.status));
    json args = request(portal, "hops/1", c.method);
    const bool head = std::string(c.method) == "HEAD";
    // HEAD is sent without a body, so the first request's body is checked against "" in that case.
    if (!head) args["body"] = "payload";
    args["headers"] = {{"Content-Type", "text/plain"}, {"X-Keep", "yes"}};
    const relay_call::Outcome outcome = call(args, portal.base_url());
    ASSERT_TRUE(outcome.ok) << c.status << " " << c.method << ": " << outcome.text;
    const std::vector<fake_portal::Request> seen = portal.requests();
    // When the redirect is not followed, the portal sees a single request and the reply carries
    // the redirect status itself.
    if (!c.followed_as) {
      EXPECT_EQ(parse(outcome).status, c.status) << c.method;
      EXPECT_EQ(seen.size(), 1u) << c.status << " " << c.method;
      continue;
    }
    ASSERT_EQ(seen.size(), 2u) << c.status << " " << c.method;
    EXPECT_EQ(parse(outcome).status, 200);
    EXPECT_EQ(seen[0].body, head ? "" : "payload");
    EXPECT_EQ(seen[1].method, c.followed_as) << c.status << " " << c.method;
    EXPECT_EQ(seen[1].body, "") << c.status << " " << c.method;
    // The follow-up must drop both the body and its Content-Length while keeping other page
    // headers such as X-Keep.
    EXPECT_FALSE(seen[1].has_content_length) << c.status << " " << c.method;
    EXPECT_EQ(seen[1].header("x-keep"), "yes");
  }
}

TEST(PortalRedirects, OtherHttpsHostsAreFollowedWithoutCredentials) {
  fake_portal::Server last([](const fake_portal::Request&) { return fake_portal::Reply{200, {}, "far end"}; });
  fake_portal::Server other([&](const fake_portal::Request&) {
    return fake_portal::Reply{307, {{"Location", last.base_url(true) + "end?x=1"}}, ""};
  });
  fake_portal::Server portal([&](const fake_portal::Request&) {
    return fake_portal::Reply{302, {{"Location", other.base_url(true) + "next"}}, ""};
  });
  json args = request(portal, "api/start");
  args["headers"] = {{"Authorization", "Bearer secret"}, {"cookie", "s=1"}, {"X-Keep", "yes"}};
  const relay_call::Outcome outcome = call(args, portal.base_url());
  ASSERT_TRUE(outcome.ok) << outcome.text;
  EXPECT_EQ(parse(outcome).body, "far end");

  EXPECT_EQ(portal.requests().at(0).header("authorization"), "Bearer secret");
  // Authorization and cookie must be gone on both later hops, while X-Keep survives.
  for (const fake_portal::Server* hop : {&other, &last}) {
    const fake_portal::Request seen = hop->requests().at(0);
    EXPECT_FALSE(seen.header("authorization"));
    EXPECT_FALSE(seen.header("cookie"));
    EXPECT_EQ(seen.header("x-keep"), "yes");
  }
  // The query string of the Location must reach the final server intact.
  EXPECT_EQ(last.requests().at(0).target, "/end?x=1");
}

// The page's headers, its API keys among them, would go along with a follow-up: they never leave TLS.
TEST(PortalRedirects, RedirectAwayFromHttpsIsRefusedBeforeAnythingIsSent) {
  fake_portal::Server plain(
      [](const fake_portal::Request&) {
        return fake_portal::Reply{200, {}, "in the clear"};
      },
      fake_portal::Transport::plain);
  const std::string port = std::to_string(plain.port());
  struct Case {
    int status;
    std::string location;
    bool second_hop;  // first an https redirect to another host, then this one
  };
  // The cases cover another host over http, the same host over http, an upper-case scheme, an http
  // redirect reached after one https hop, and a non-http scheme.
  const std::vector<Case> cases = {
      {302, "http://127.0.0.1:" + port + "/end", false},  // another host
      {307, "http://localhost:" + port + "/end", false},  // the same host, plain http
      {308, "HTTP://LOCALHOST:" + port + "/end", false}, {301, "http://localhost:" + port + "/end", true},
      {303, "ftp://localhost:" + port + "/end", false},
  };
  for (const Case& c : cases) {
    fake_portal::Server hop([&](const fake_portal::Request&) {
      return fake_portal::Reply{c.status, {{"Location", c.location}}, ""};
    });
    fake_portal::Server portal([&](const fake_portal::Request&) {
      const std::string next = c.second_hop ? hop.base_url(true) + "hop" : c.location;
      return fake_portal::Reply{c.second_hop ? 302 : c.status, {{"Location", next}}, ""};
    });
    json args = request(portal, "api/start");
    // Only key-like headers are sent, so the test is about headers that must never travel
    // unencrypted.
    args["headers"] = {{"x-api-key", "k1"}, {"x-goog-api-key", "k2"}, {"proxy-authorization", "Basic k3"}};
    const relay_call::Outcome outcome = call(args, portal.base_url());
    EXPECT_TRUE(outcome.answered) << c.location;
    EXPECT_FALSE(outcome.ok) << c.location << ": " << outcome.text;
    // The error names the URL that answered with the insecure Location: hop in the two-hop case,
    // otherwise the starting URL.
    const std::string redirected_from = c.second_hop ? hop.base_url(true) + "hop" : portal.base_url() + "api/start";
    EXPECT_EQ(outcome.text.rfind(redirected_from + ": insecure redirect: ", 0), 0u) << outcome.text;
    EXPECT_NE(outcome.text.find(":" + port + "/end is not an https address"), std::string::npos) << outcome.text;
    EXPECT_EQ(hop.requests().size(), c.second_hop ? 1u : 0u) << c.location;
  }
  // Zero connections shows that no case reached the plain server at all.
  EXPECT_EQ(plain.connections(), 0);
}

TEST(PortalRedirects, RelativeLocationIsResolvedAgainstTheCurrentUrl) {
  fake_portal::Server portal([](const fake_portal::Request& request) {
    if (request.target == "/a/b/start") return fake_portal::Reply{302, {{"Location", "../c?q=1"}}, ""};
    return fake_portal::Reply{200, {}, request.target};
  });
  const relay_call::Outcome outcome = call(request(portal, "a/b/start"), portal.base_url());
  ASSERT_TRUE(outcome.ok) << outcome.text;
  // Resolved against "/a/b/start", the ".." leaves "/a/b/" for "/a/", which gives "/a/c?q=1".
  EXPECT_EQ(parse(outcome).body, "/a/c?q=1");
}

}  // namespace
