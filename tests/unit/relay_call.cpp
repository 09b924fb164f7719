/*
 * Calls bw_fetch on the calling thread with a responder that copies its answer into the Outcome
 * that call returns. GLib supplies the base64 helpers; parse decodes the whole reply JSON and its
 * body, while body_text slices the body's base64 straight out of the text.
 */
#include "relay_call.h"

#include <glib.h>

#include "relay/bw_fetch.h"

namespace relay_call {

Outcome call(const nlohmann::json& args, const std::string& portal_base_url) {
  Outcome outcome;
  appshell::Responder responder([&outcome](bool ok, std::string text) { outcome = {true, ok, std::move(text)}; });
  bw_fetch(appshell::CommandRequest{"bw_fetch", args, {}, responder}, portal_base_url);
  return outcome;
}

std::string decode_base64(const std::string& text) {
  gsize size = 0;
  guchar* bytes = g_base64_decode(text.c_str(), &size);
  std::string decoded(reinterpret_cast<char*>(bytes), size);
  g_free(bytes);
  return decoded;
}

std::string encode_base64(std::string_view bytes) {
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string encoded(text);
  g_free(text);
  return encoded;
}

std::string_view body_text(const Outcome& outcome) {
  constexpr std::string_view key = "\"body\":\"";
  const std::string_view reply = outcome.text;
  const std::size_t start = reply.rfind(key);
  // The body must be the reply's last member: the last key is taken and the text must end in "},
  // and the view spans from after the key to before those two characters.
  if (start == std::string_view::npos || !reply.ends_with("\"}")) return {};
  return reply.substr(start + key.size(), reply.size() - start - key.size() - 2);
}

Reply parse(const Outcome& outcome) {
  const nlohmann::json reply = nlohmann::json::parse(outcome.text);
  return Reply{reply.at("status").get<int>(), reply.at("headers"), decode_base64(reply.at("body").get<std::string>())};
}

}  // namespace relay_call
