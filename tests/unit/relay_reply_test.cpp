// The reply text and its base64, written by hand for speed: checked against the rules they must follow.
#include <gtest/gtest.h>

#include "relay_base64.h"
#include "relay_call.h"
#include "relay_reply.h"

namespace {

TEST(RelayBase64, StandardAlphabetWithPadding) {
  // RFC 4648, section 10, plus bytes that use the last two letters of the alphabet.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff\xbf", "+/+/"},
  };
  for (const auto& [bytes, expected] : cases) {
    std::string out = "x";
    append_base64(out, bytes);
    EXPECT_EQ(out, "x" + expected) << expected;
  }
  std::string every_byte;
  for (int i = 0; i < 256 * 3 + 1; ++i) every_byte.push_back(static_cast<char>(i * 37));
  std::string encoded;
  append_base64(encoded, every_byte);
  EXPECT_EQ(encoded.size(), base64_length(every_byte.size()));
  EXPECT_EQ(relay_call::decode_base64(encoded), every_byte);
}

TEST(RelayReply, JsonStringEscapes) {
  std::string control;
  for (int c = 0; c < 0x20; ++c) control.push_back(static_cast<char>(c));
  std::string out;
  append_json_string(out, control);
  EXPECT_EQ(out,
            "\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r\\u000e\\u000f"
            "\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001a\\u001b\\u001c\\u001d"
            "\\u001e\\u001f\"");
  out.clear();
  append_json_string(out, "a\"b\\c/d\x7f\xc3\xa4");
  EXPECT_EQ(out, "\"a\\\"b\\\\c/d\x7f\xc3\xa4\"");
}

TEST(RelayReply, ExactShapeWithoutWhiteSpace) {
  // std::string keys: two bare literals in braces would pick the map's iterator-pair constructor.
  using namespace std::string_literals;
  PortalAnswer answer{404, {{"x-a"s, "1 2"s}}, "hi"};
  EXPECT_EQ(write_relay_reply(answer), "{\"status\":404,\"headers\":{\"x-a\":\"1 2\"},\"body\":\"aGk=\"}");
  EXPECT_EQ(write_relay_reply(PortalAnswer{200, {}, ""}), "{\"status\":200,\"headers\":{},\"body\":\"\"}");

  PortalAnswer several{65535, {{"a"s, "\"q\""s}, {"b"s, "\t"s}, {"c"s, ""s}}, std::string(4, '\0')};
  const nlohmann::json parsed = nlohmann::json::parse(write_relay_reply(several));
  EXPECT_EQ(parsed["status"], 65535);
  EXPECT_EQ(parsed["headers"], (nlohmann::json{{"a", "\"q\""}, {"b", "\t"}, {"c", ""}}));
  EXPECT_EQ(parsed["body"], "AAAAAA==");
  const std::vector<std::string> keys = {"status", "headers", "body"};
  std::vector<std::string> order;
  const nlohmann::ordered_json in_order = nlohmann::ordered_json::parse(write_relay_reply(several));
  for (const auto& [key, value] : in_order.items()) order.push_back(key);
  EXPECT_EQ(order, keys);
}

}  // namespace
