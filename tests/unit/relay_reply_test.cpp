// The reply text and its base64, written by hand for speed: checked against the rules they must follow.
#include "relay/relay_reply.h"

#include <gtest/gtest.h>

#include "relay/relay_base64.h"
#include "relay_call.h"

namespace {

// Feeds the bytes to one encoder in slices of `piece` bytes, where the last slice may be shorter.
// piece must be nonzero or the loop never advances. The leading "x" is stripped before returning.
std::string encoded_in_pieces(std::string_view bytes, std::size_t piece) {
  Base64Encoder encoder;
  std::string out = "x";  // appends, never overwrites
  for (std::size_t at = 0; at < bytes.size(); at += piece) encoder.append(out, bytes.substr(at, piece));
  encoder.finish(out);
  return out.substr(1);
}

TEST(RelayBase64, StandardAlphabetWithPadding) {
  // RFC 4648, section 10, plus bytes that use the last two letters of the alphabet.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xfb\xff\xbf", "+/+/"},
  };
  // A piece of 64 exceeds every input here, so each case is encoded in a single append.
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(encoded_in_pieces(bytes, 64), expected) << expected;
}

TEST(RelayBase64, PiecesOfAnySizeGiveTheTextOfTheWhole) {
  std::string every_byte;
  // 769 bytes, with i * 37 wrapping into each char. 769 leaves one byte after the full three-byte
  // groups, so the end is padded with "==".
  for (int i = 0; i < 256 * 3 + 1; ++i) every_byte.push_back(static_cast<char>(i * 37));
  const std::string whole = encoded_in_pieces(every_byte, every_byte.size());
  EXPECT_EQ(whole.size(), base64_length(every_byte.size()));
  EXPECT_EQ(relay_call::decode_base64(whole), every_byte);
  // Slices of 1, 2, 4, 5 and 7 bytes split three-byte groups across appends, so the encoder must
  // carry leftover bytes from one append to the next; 300 is a multiple of three.
  for (std::size_t piece : {1, 2, 4, 5, 7, 300}) EXPECT_EQ(encoded_in_pieces(every_byte, piece), whole) << piece;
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
  // Only the quote and the backslash are escaped; '/', DEL and the UTF-8 bytes pass through
  // unchanged.
  EXPECT_EQ(out, "\"a\\\"b\\\\c/d\x7f\xc3\xa4\"");
}

TEST(RelayReply, ExactShapeWithoutWhiteSpace) {
  // std::string keys: two bare literals in braces would pick the map's iterator-pair constructor.
  using namespace std::string_literals;
  PortalAnswer answer{404, {{"x-a"s, "1 2"s}}, "aGk="};
  EXPECT_EQ(write_relay_reply(answer), "{\"status\":404,\"headers\":{\"x-a\":\"1 2\"},\"body\":\"aGk=\"}");
  EXPECT_EQ(write_relay_reply(PortalAnswer{200, {}, ""}), "{\"status\":200,\"headers\":{},\"body\":\"\"}");

  PortalAnswer several{65535, {{"a"s, "\"q\""s}, {"b"s, "\t"s}, {"c"s, ""s}}, "AAAAAA=="};
  // Values that need escaping are checked by parsing the output back rather than by exact text.
  const nlohmann::json parsed = nlohmann::json::parse(write_relay_reply(several));
  EXPECT_EQ(parsed["status"], 65535);
  EXPECT_EQ(parsed["headers"], (nlohmann::json{{"a", "\"q\""}, {"b", "\t"}, {"c", ""}}));
  EXPECT_EQ(parsed["body"], "AAAAAA==");
  const std::vector<std::string> keys = {"status", "headers", "body"};
  std::vector<std::string> order;
  // ordered_json keeps keys in the order written, which the default json, sorting its keys, would
  // hide.
  const nlohmann::ordered_json in_order = nlohmann::ordered_json::parse(write_relay_reply(several));
  for (const auto& [key, value] : in_order.items()) order.push_back(key);
  EXPECT_EQ(order, keys);
}

}  // namespace
