#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

// Runs one bw_fetch call on the test thread and returns what its responder got.
namespace relay_call {

struct Outcome {
  bool answered = false;
  bool ok = false;
  std::string text;  // the reply JSON, or the error text
};

Outcome call(const nlohmann::json& args, const std::string& portal_base_url);

// The reply of a successful call, its body decoded from base64.
struct Reply {
  int status = 0;
  nlohmann::json headers;
  std::string body;
};
Reply parse(const Outcome& outcome);

std::string decode_base64(const std::string& text);
std::string encode_base64(std::string_view bytes);

// The base64 text of a successful reply's body, found in the reply text without parsing it (fast for 64 MiB).
std::string_view body_text(const Outcome& outcome);

}  // namespace relay_call
