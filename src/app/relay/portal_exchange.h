#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "appshell/args.h"
#include "appshell/result.h"

// What the page asked for, as bw_fetch read it.
struct PortalRequest {
  std::string method;
  std::string url;
  std::optional<std::string> body;
  appshell::StringMap headers;
};

// The portal's final answer, after redirects.
struct PortalAnswer {
  std::uint16_t status = 0;
  appshell::StringMap headers;  // lower-case name to the first value of that name
  std::string body;             // base64 text of the response bytes (decoded, at most kMaxReplyBodyBytes)
};

// One HTTPS exchange with a client of its own; any HTTP status is an answer, every failure a plain text.
// Blocking: run it off the main thread.
appshell::Result<PortalAnswer> portal_exchange(PortalRequest page);
