// The relay reply as the page's JSON reader sees it. Input, like an HTTP answer: the status in decimal on the first
// line, then header lines "name: value", an empty line and the body bytes. Only UTF-8 names and values are written
// (JSON carries text only: keeping anything else out is the header map's job); the body is any bytes.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "relay/relay_base64.h"
#include "relay/relay_reply.h"

namespace {

std::string_view take_line(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  const std::string_view line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return line;
}

bool is_utf8(std::string_view text) { return g_utf8_validate_len(text.data(), text.size(), nullptr); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  PortalAnswer answer;
  for (const char c : take_line(rest))
    if (c >= '0' && c <= '9') answer.status = static_cast<std::uint16_t>(answer.status * 10 + (c - '0'));
  for (std::string_view line = take_line(rest); !line.empty(); line = take_line(rest)) {
    const std::size_t colon = line.find(':');
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    if (is_utf8(name) && is_utf8(value)) answer.headers.emplace(name, value);
  }
  const std::string body(rest);
  // The body arrives in pieces of varying size, as it does from the network.
  Base64Encoder encoder;
  for (std::size_t at = 0, piece = 1; at < body.size(); at += piece, piece = piece % 7 + 1)
    encoder.append(answer.body, std::string_view(body).substr(at, piece));
  encoder.finish(answer.body);
  const appshell::StringMap headers = answer.headers;
  const std::uint16_t status = answer.status;

  const std::string reply = write_relay_reply(std::move(answer));
  const auto parsed = nlohmann::ordered_json::parse(reply, nullptr, false);
  FUZZ_CHECK(!parsed.is_discarded());
  // Byte for byte the compact form a JSON writer gives: keys in order, no white space, the escapes of RFC 8259.
  FUZZ_CHECK(parsed.dump() == reply);
  std::vector<std::string> keys;
  for (const auto& [key, value] : parsed.items()) keys.push_back(key);
  FUZZ_CHECK((keys == std::vector<std::string>{"status", "headers", "body"}));
  FUZZ_CHECK(parsed.at("status") == status);
  const auto& written_headers = parsed.at("headers");
  FUZZ_CHECK(written_headers.size() == headers.size());
  for (const auto& [name, value] : headers)
    FUZZ_CHECK(written_headers.contains(name) && written_headers.at(name) == value);
  const auto& text = parsed.at("body").get_ref<const std::string&>();
  gsize decoded_size = 0;
  guchar* decoded = g_base64_decode(text.c_str(), &decoded_size);
  FUZZ_CHECK(std::string_view(reinterpret_cast<const char*>(decoded), decoded_size) == body);
  g_free(decoded);
  FUZZ_CHECK(text.size() == base64_length(body.size()));
  return 0;
}
