/*
 * Builds the relay reply's JSON: a head with the status and the headers, escaped through
 * append_json_string, then the answer's body between quotes with no escaping, then the closing
 * brace.
 */
#include "relay_reply.h"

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

std::string write_relay_reply(PortalAnswer answer) {
  std::string head;
  head.reserve(128);
  head.append("{\"status\":").append(std::to_string(answer.status)).append(",\"headers\":{");
  bool first = true;
  for (const auto& [name, value] : answer.headers) {
    if (!first) head.push_back(',');
    first = false;
    append_json_string(head, name);
    head.push_back(':');
    append_json_string(head, value);
  }
  head.append("},\"body\":\"");

  // The answer is taken by value, so its body's buffer becomes the reply without a copy; the body
  // must already be text that needs no JSON escapes.
  std::string reply = std::move(answer.body);
  reply.insert(0, head);  // in place while the spare room at the end holds it
  reply.append("\"}");
  return reply;
}
