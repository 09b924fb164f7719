// The exchange with the portal: headers both ways, encodings, statuses, body limits and failures.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>

#include "failing_new.h"
#include "relay/portal_body.h"
#include "relay_call.h"
#include "relay_fake_portal.h"

namespace {

using nlohmann::json;
using relay_call::call;
using relay_call::parse;

// A GET to the portal at `path`; a null `headers`, the default, leaves the key out of the
// arguments entirely.
json get(const fake_portal::Server& portal, const std::string& path, json headers = nullptr) {
  json args = {{"url", portal.base_url() + path}, {"method", "GET"}};
  if (!headers.is_null()) args["headers"] = std::move(headers);
  return args;
}

std::string gzip(const std::string& data) {
  z_stream zs{};
  // 16 + MAX_WBITS asks zlib for a gzip wrapper rather than its zlib one, the form a
  // Content-Encoding of gzip names.
  deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives the largest output the input can need, so a single Z_FINISH pass fits, and
  // the string is then cut to total_out.
  std::string out(deflateBound(&zs, data.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// Bytes that repeat only every 753 (3 x 251): a shifted or cut copy does not compare equal, and the base64 text
// repeats every 1004 characters, so a 64 MiB reply can be checked without decoding it.
constexpr std::size_t kPeriod = 753;
// The index within its period times 7, plus 0, 1 or 2 for the third of the period it falls in: i =
// 252 gives 252 * 7 + 1 = 1765 before the narrowing to char.
char pattern_byte(std::size_t i) { return static_cast<char>((i % kPeriod) * 7 + (i % kPeriod) / 251); }

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = pattern_byte(i);
  return bytes;
}

// Whether `text` is the base64 of pattern(size).
bool is_pattern_base64(std::string_view text, std::size_t size) {
  // 753 bytes are 251 whole groups of three, so each period encodes to the same 1004 characters
  // with no padding, wherever it starts.
  const std::string block = relay_call::encode_base64(pattern(kPeriod));
  // Characters covered by complete periods: size 2000 holds 2 periods, 2008 characters, leaving
  // 494 bytes.
  const std::size_t whole = size / kPeriod * block.size();
  // Four characters per started group of three bytes, padding included: 2000 bytes make 667
  // groups, 2668 characters.
  if (text.size() != (size + 2) / 3 * 4) return false;
  for (std::size_t at = 0; at < whole; at += block.size())
    if (text.compare(at, block.size(), block) != 0) return false;
  std::string rest;
  // The tail starts at a multiple of 753 and so of 3, which lets it be encoded on its own and
  // still match the end of the full text.
  for (std::size_t i = size / kPeriod * kPeriod; i < size; ++i) rest.push_back(pattern_byte(i));
  return text.substr(whole) == relay_call::encode_base64(rest);
}

// The page's Host and Content-Length are dropped whatever their case: Host stays the portal's own,
// Content-Length follows the 3-byte body instead of 99, and other page headers pass.
TEST(PortalExchange, HostAndContentLengthOfThePageAreNeverSent) {
  fake_portal::Server portal([](const fake_portal::Request&) { return fake_portal::Reply{204}; });
  json args = {{"url", portal.base_url() + "api/save"},
               {"method", "POST"},
               {"body", "abc"},
               {"headers", {{"Host", "evil.example"}, {"CONTENT-LENGTH", "99"}, {"X-Keep", "1"}}}};
  ASSERT_TRUE(call(args, portal.base_url()).ok);
  const fake_portal::Request seen = portal.requests().at(0);
  EXPECT_EQ(seen.header("host"), "localhost:" + std::to_string(portal.port()));
  EXPECT_EQ(seen.header("content-length"), "3");
  EXPECT_EQ(seen.header("x-keep"), "1");
  int hosts = 0;
  // Counting both spellings shows the page's Host was not sent as a second line.
  for (const auto& [name, value] : seen.headers) hosts += name == "Host" || name == "host";
  EXPECT_EQ(hosts, 1);
}

// Page headers override the client's User-Agent and Accept whatever the case of their names, and
// an empty value is sent as an empty header rather than left out.
TEST(PortalExchange, PageHeadersReplaceTheClientsDefaults) {
  fake_portal::Server portal([](const fake_portal::Request&) { return fake_portal::Reply{200}; });
  ASSERT_TRUE(call(get(portal, "api", {{"user-agent", "Page/1"}, {"Accept", "application/json"}, {"X-Empty", ""}}),
                   portal.base_url())
                  .ok);
  const fake_portal::Request seen = portal.requests().at(0);
  EXPECT_EQ(seen.header("user-agent"), "Page/1");
  EXPECT_EQ(seen.header("accept"), "application/json");
  EXPECT_EQ(seen.header("x-empty"), "");
}

// Every case fails before any connection, with a text that starts with the URL and ": bad " and
// quotes the refused line, control characters and all.
TEST(PortalExchange, UnsendableHeadersOrMethodsSendNothing) {
  struct Case {
    const char* what;
    json args_method;
    json headers;
    std::string quoted;  // the error quotes the offending line
  };
  fake_portal::Server portal([](const fake_portal::Request&) { return fake_portal::Reply{200}; });
  const std::vector<Case> cases = {
      {"non-ASCII value", "GET", {{"X-Name", "Müller"}}, "\"X-Name: Müller\""},
      {"line break in value", "GET", {{"X-A", "1\r\nX-B: 2"}}, "\"X-A: 1\r\nX-B: 2\""},
      {"DEL in value", "GET", {{"X-A", "a\x7f"}}, "\"X-A: a\x7f\""},
      {"space in name", "GET", {{"Bad Name", "v"}}, "\"Bad Name: v\""},
      {"empty name", "GET", {{"", "v"}}, "\": v\""},
      {"method with a space", "GET /admin HTTP/1.1\r\nX:", json::object(), "\"GET /admin HTTP/1.1\r\nX:\""},
      {"empty method", "", json::object(), "\"\""},
  };
  for (const Case& c : cases) {
    json args = {{"url", portal.base_url() + "api"}, {"method", c.args_method}, {"headers", c.headers}};
    const relay_call::Outcome outcome = call(args, portal.base_url());
    EXPECT_FALSE(outcome.ok) << c.what;
    EXPECT_NE(outcome.text.find(c.quoted), std::string::npos) << c.what << ": " << outcome.text;
    EXPECT_EQ(outcome.text.rfind(portal.base_url() + "api: bad ", 0), 0u) << c.what << ": " << outcome.text;
  }
  EXPECT_EQ(portal.connections(), 0);
}

TEST(PortalExchange, UrlTheClientCannotParseSendsNothing) {
  fake_portal::Server portal([](const fake_portal::Request&) { return fake_portal::Reply{200}; });
  // Each URL starts with the base and so passes the prefix check; the client's own parse stops it,
  // with the prefix ": invalid url: ".
  for (const std::string tail : {"a b", "a\r\nX-Injected: 1", "a\tb"}) {
    const std::string url = portal.base_url() + tail;
    const relay_call::Outcome outcome = call({{"url", url}, {"method", "GET"}}, portal.base_url());
    EXPECT_FALSE(outcome.ok) << tail;
    EXPECT_EQ(outcome.text.rfind(url + ": invalid url: ", 0), 0u) << outcome.text;
  }
  EXPECT_EQ(portal.connections(), 0);
}

// Each spelling of the gzip coding, upper case and x-gzip included, is unpacked, and the two
// headers that described the packed bytes are left out of the reply.
TEST(PortalExchange, GzipAnswersAreDecodedWithoutTheirTwoHeaders) {
  const std::string text = "{\"items\":[" + std::string(5000, '7') + "]}";
  for (const char* coding : {"gzip", "x-gzip", "GZIP"}) {
    // A new portal per coding, as the handler captures it; the handler also checks that the client
    // asked for gzip itself.
    fake_portal::Server portal([&](const fake_portal::Request& request) {
      EXPECT_EQ(request.header("accept-encoding"), "gzip");
      return fake_portal::Reply{200, {{"Content-Encoding", coding}, {"X-Other", "kept"}}, gzip(text)};
    });
    const relay_call::Outcome outcome = call(get(portal, "api"), portal.base_url());
    ASSERT_TRUE(outcome.ok) << outcome.text;
    const relay_call::Reply reply = parse(outcome);
    EXPECT_EQ(reply.body, text) << coding;
    EXPECT_FALSE(reply.headers.contains("content-encoding")) << coding;
    EXPECT_FALSE(reply.headers.contains("content-length")) << coding;
    EXPECT_EQ(reply.headers.value("x-other", ""), "kept");
  }
}

// When the page sets Accept-Encoding or Range itself, the body comes back packed, with its
// Content-Encoding and the Content-Length of the packed bytes.
TEST(PortalExchange, PageThatNegotiatesEncodingGetsTheAnswerAsSent) {
  const std::string packed = gzip("raw");
  fake_portal::Server portal([&](const fake_portal::Request&) {
    return fake_portal::Reply{200, {{"Content-Encoding", "gzip"}}, packed};
  });
  for (const json& headers :
       {json{{"Accept-Encoding", "gzip"}}, json{{"accept-encoding", "br"}}, json{{"Range", "bytes=0-"}}}) {
    const relay_call::Outcome outcome = call(get(portal, "api", headers), portal.base_url());
    ASSERT_TRUE(outcome.ok) << outcome.text;
    const relay_call::Reply reply = parse(outcome);
    EXPECT_EQ(reply.body, packed) << headers;
    EXPECT_EQ(reply.headers.value("content-encoding", ""), "gzip") << headers;
    EXPECT_EQ(reply.headers.value("content-length", ""), std::to_string(packed.size())) << headers;
  }
  const std::vector<fake_portal::Request> seen = portal.requests();
  EXPECT_EQ(seen.at(0).header("accept-encoding"), "gzip");
  EXPECT_EQ(seen.at(1).header("accept-encoding"), "br");
  EXPECT_FALSE(seen.at(2).header("accept-encoding"));  // Range alone: the client asks for no encoding
}

// A body that claims gzip but does not unpack fails the call with a decode text instead of
// returning the raw bytes.
TEST(PortalExchange, CorruptGzipIsAnErrorText) {
  fake_portal::Server portal([](const fake_portal::Request&) {
    return fake_portal::Reply{200, {{"Content-Encoding", "gzip"}}, "definitely not gzip"};
  });
  const relay_call::Outcome outcome = call(get(portal, "api"), portal.base_url());
  EXPECT_FALSE(outcome.ok);
  EXPECT_NE(outcome.text.find(": decode: "), std::string::npos) << outcome.text;
}

// Every status here, 4xx and 5xx included, comes back as a successful call carrying the status,
// body and headers.
TEST(PortalExchange, ErrorStatusesAreReplies) {
  for (int status : {404, 500, 418, 201}) {
    fake_portal::Server portal([status](const fake_portal::Request&) {
      return fake_portal::Reply{status, {{"Content-Type", "application/json"}}, "{\"error\":\"x\"}"};
    });
    const relay_call::Outcome outcome = call(get(portal, "api"), portal.base_url());
    ASSERT_TRUE(outcome.ok) << outcome.text;
    const relay_call::Reply reply = parse(outcome);
    EXPECT_EQ(reply.status, status);
    EXPECT_EQ(reply.body, "{\"error\":\"x\"}");
    EXPECT_EQ(reply.headers.value("content-type", ""), "application/json");
  }
}

TEST(PortalExchange, HeadAnswerEndsAtItsHeaders) {
  // The answer announces 5000 bytes that a HEAD answer never sends: waiting for them would hang the call.
  fake_portal::Server portal([](const fake_portal::Request&) {
    return fake_portal::Reply{200, {}, std::string(5000, 'x')};
  });
  json args = get(portal, "api");
  args["method"] = "HEAD";
  const relay_call::Outcome outcome = call(args, portal.base_url());
  ASSERT_TRUE(outcome.ok) << outcome.text;
  const relay_call::Reply reply = parse(outcome);
  EXPECT_EQ(reply.body, "");
  // The announced length is passed on although no body followed.
  EXPECT_EQ(reply.headers.value("content-length", ""), "5000");
  EXPECT_EQ(portal.requests().at(0).method, "HEAD");
}

// Per lowercased name the first value wins, so the second Set-Cookie is lost; surrounding spaces
// and tabs are trimmed; quotes and backslashes survive the JSON escaping.
TEST(PortalExchange, ResponseHeadersKeepTheFirstUsableValuePerName) {
  fake_portal::Server portal([](const fake_portal::Request&) {
    return fake_portal::Reply{200,
                              {{"Set-Cookie", "a=1"},
                               {"set-cookie", "b=2"},
                               {"X-Padded", " \t value \t "},
                               {"X-Accent", "caf\xc3\xa9"},
                               {"x-accent", "plain"},
                               {"X-Quote", "say \"hi\" \\ /"}},
                              ""};
  });
  const relay_call::Outcome outcome = call(get(portal, "api"), portal.base_url());
  ASSERT_TRUE(outcome.ok) << outcome.text;
  const relay_call::Reply reply = parse(outcome);
  EXPECT_EQ(reply.headers.value("set-cookie", ""), "a=1");
  EXPECT_EQ(reply.headers.value("x-padded", ""), "value");
  EXPECT_FALSE(reply.headers.contains("x-accent"));  // its first value is unusable, so the name is missing
  EXPECT_EQ(reply.headers.value("x-quote", ""), "say \"hi\" \\ /");
  EXPECT_EQ(reply.headers.value("content-length", ""), "0");
  EXPECT_EQ(reply.body, "");
  // The empty body is an empty string in the raw text too, not a missing member.
  EXPECT_NE(outcome.text.find("\"body\":\"\""), std::string::npos);
}

// Names with bytes above 127, parentheses or a blank before the colon get no entry, while the
// reply text still parses as JSON.
TEST(PortalExchange, ResponseHeaderNamesThatAreNotTokensGetNoEntry) {
  fake_portal::Server portal([](const fake_portal::Request&) {
    return fake_portal::Reply{200,
                              {{"X-Caf\xc3\xa9", "utf-8 name"},
                               {"X-Latin\xe9", "not even utf-8"},
                               {"X-\x80", "lone byte"},
                               {"X(Paren)", "delimiter"},
                               {"X-Blank ", "blank before the colon"},
                               {"X-Fine", "kept"}},
                              "body"};
  });
  const relay_call::Outcome outcome = call(get(portal, "api"), portal.base_url());
  ASSERT_TRUE(outcome.ok) << outcome.text;
  const relay_call::Reply reply = parse(outcome);  // throws unless the reply is valid JSON
  EXPECT_EQ(reply.body, "body");
  EXPECT_EQ(reply.headers.value("x-fine", ""), "kept");
  // Any other entry, such as a mangled spelling of a refused name, fails here.
  for (const auto& [name, value] : reply.headers.items())
    EXPECT_TRUE(name == "x-fine" || name == "content-length" || name == "connection") << name << ": " << value;
}

// Exactly the limit and one byte over, each with and without a Content-Length, must all give an ok
// reply holding exactly the limit's bytes: the cut is silent.
TEST(PortalExchange, BodyIsCutAtTheLimitWithoutError) {
  // One buffer of limit + 1 bytes, of which each portal serves a prefix through shared_body.
  const std::string whole = pattern(kMaxReplyBodyBytes + 1);
  // Without a Content-Length the body ends with the connection, and its room is not known beforehand.
  for (bool announced : {true, false}) {
    for (std::size_t size : {kMaxReplyBodyBytes, kMaxReplyBodyBytes + 1}) {
      fake_portal::Server portal([&](const fake_portal::Request&) {
        fake_portal::Reply reply{200};
        reply.shared_body = std::string_view(whole).substr(0, size);
        reply.add_content_length = announced;
        return reply;
      });
      const relay_call::Outcome outcome = call(get(portal, "big"), portal.base_url());
      ASSERT_TRUE(outcome.ok) << outcome.text.substr(0, 300);
      // body_text slices the base64 out without parsing, and the check compares it period by
      // period instead of decoding it; the message names size and announced.
      EXPECT_TRUE(is_pattern_base64(relay_call::body_text(outcome), kMaxReplyBodyBytes)) << size << announced;
    }
  }
}

// The limit counts unpacked bytes: 100 bytes past the limit once unpacked are cut back to the
// limit, however small the packed form.
TEST(PortalExchange, GzipBodyIsCutAtTheLimitOfItsDecodedBytes) {
  const std::string packed = gzip(pattern(kMaxReplyBodyBytes + 100));
  fake_portal::Server portal([&](const fake_portal::Request&) {
    return fake_portal::Reply{200, {{"Content-Encoding", "gzip"}}, packed};
  });
  const relay_call::Outcome outcome = call(get(portal, "big"), portal.base_url());
  ASSERT_TRUE(outcome.ok) << outcome.text.substr(0, 300);
  EXPECT_TRUE(is_pattern_base64(relay_call::body_text(outcome), kMaxReplyBodyBytes));
}

TEST(PortalExchange, PortalClosingMidBodyGivesAnErrorText) {
  fake_portal::Server portal([](const fake_portal::Request&) {
    fake_portal::Reply reply{200, {}, pattern(100000)};
    // The portal stops after 30000 of 100000 bytes, which must be an io error, not a short body
    // reported as ok.
    reply.close_after = 30000;
    return reply;
  });
  const relay_call::Outcome outcome = call(get(portal, "api"), portal.base_url());
  ASSERT_TRUE(outcome.answered);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.text.rfind(portal.base_url() + "api: io: ", 0), 0u) << outcome.text;
}

// Out of memory inside curl's callbacks, which are C frames: the call gets the relay's error text, and with memory
// again the same answer comes through whole.
TEST(PortalExchange, RunningOutOfMemoryWhileReceivingGivesAnErrorText) {
  struct Case {
    const char* what;
    fake_portal::Reply reply;
  };
  fake_portal::Reply unannounced{200, {}, pattern(100000)};
  unannounced.add_content_length = false;
  // The cases need memory in different places: an 80 KiB header line, room for a 1 MiB (1 << 20)
  // announced body, room for a body whose end only the closing shows, and the gunzip buffer.
  const std::vector<Case> cases = {
      {"a long header line", {200, {{"X-Long", std::string(80 * 1024, 'h')}}, "body"}},
      {"the room of an announced body", {200, {}, pattern(1 << 20)}},
      {"the room of a body of unknown size", unannounced},
      {"the gunzip buffer", {200, {{"Content-Encoding", "gzip"}}, gzip("packed")}},
  };
  for (const Case& c : cases) {
    fake_portal::Server portal([&c](const fake_portal::Request&) { return c.reply; });
    relay_call::Outcome outcome;
    {
      const failing_new::OnThisThread no_memory(64 * 1024);  // the call runs on this thread
      outcome = call(get(portal, "api"), portal.base_url());
    }
    EXPECT_TRUE(outcome.answered) << c.what;
    EXPECT_FALSE(outcome.ok) << c.what;
    EXPECT_EQ(outcome.text, portal.base_url() + "api: request: out of memory") << c.what;
    // The same call with memory again must succeed, so the failure did not spoil later calls.
    const relay_call::Outcome again = call(get(portal, "api"), portal.base_url());
    EXPECT_TRUE(again.ok) << c.what << ": " << again.text.substr(0, 300);
  }
}

// The portal's certificate comes from a CA outside the compiled-in roots; the call must end with a
// tls text before any request reaches the handler.
TEST(PortalExchange, UnknownCertificateAuthorityIsRefused) {
  fake_portal::Server portal([](const fake_portal::Request&) { return fake_portal::Reply{200}; },
                             fake_portal::Transport::tls_untrusted);
  // The run-time store must not count, even when the environment points OpenSSL at that CA.
  setenv("SSL_CERT_FILE", PEMBLO_TEST_UNTRUSTED_CA, 1);
  const relay_call::Outcome outcome = call(get(portal, "api"), portal.base_url());
  // Unset at once so the variable cannot reach later tests in this process.
  unsetenv("SSL_CERT_FILE");
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.text.rfind(portal.base_url() + "api: tls: ", 0), 0u) << outcome.text;
  EXPECT_TRUE(portal.requests().empty());
}

// With every proxy variable pointing elsewhere, the "direct" body shows the request still went
// straight to the portal.
TEST(PortalExchange, ProxySettingsOfTheEnvironmentAreIgnored) {
  fake_portal::Server portal([](const fake_portal::Request&) { return fake_portal::Reply{200, {}, "direct"}; });
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
    setenv(name, "http://127.0.0.1:9", 1);
  const relay_call::Outcome outcome = call(get(portal, "api"), portal.base_url());
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) unsetenv(name);
  ASSERT_TRUE(outcome.ok) << outcome.text;
  EXPECT_EQ(parse(outcome).body, "direct");
}

TEST(PortalExchange, UnreachablePortalGivesAConnectError) {
  std::string base;
  {
    fake_portal::Server gone([](const fake_portal::Request&) { return fake_portal::Reply{200}; });
    // The server is gone when the block ends, so its base URL names a port where it no longer
    // runs, and the call passes the prefix check but fails at connecting.
    base = gone.base_url();
  }
  const relay_call::Outcome outcome = call({{"url", base + "api"}, {"method", "GET"}}, base);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.text.rfind(base + "api: connect: ", 0), 0u) << outcome.text;
}

}  // namespace
