/*
 * Writes the relay reply's JSON into one buffer reserved up front: the status, the headers escaped
 * through append_json_string, then the body's base64 text between quotes, which needs no escaping.
 */
#include "relay_reply.h"

#include "relay_base64.h"

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char c : text) {
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\f': out.append("\\f"); break;
      case '\r': out.append("\\r"); break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          const char escape[] = {'\\', 'u', '0', '0', kHex[(c >> 4) & 0xf], kHex[c & 0xf]};
          out.append(escape, sizeof escape);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

std::string write_relay_reply(const PortalAnswer& answer) {
  // One allocation for the usual case: the base64 text dominates, headers rarely need escapes.
  std::size_t size = 64 + base64_length(answer.body.size());
  // Six per header covers the two pairs of quotes, the colon and the comma: a 3-byte body and a
  // header a:b reserve 64 + 4 + 8 = 76. Escapes can outgrow this, and the string then grows.
  for (const auto& [name, value] : answer.headers) size += name.size() + value.size() + 6;
  std::string out;
  out.reserve(size);

  out.append("{\"status\":").append(std::to_string(answer.status)).append(",\"headers\":{");
  bool first = true;
  for (const auto& [name, value] : answer.headers) {
    if (!first) out.push_back(',');
    first = false;
    append_json_string(out, name);
    out.push_back(':');
    append_json_string(out, value);
  }
  out.append("},\"body\":\"");
  append_base64(out, answer.body);
  out.append("\"}");
  return out;
}
