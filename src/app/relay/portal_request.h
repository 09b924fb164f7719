#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "appshell/result.h"
#include "portal_headers.h"

// One HTTP request as it goes on the wire: headers already filtered and validated by the caller.
struct OutgoingRequest {
  std::string method;
  std::string url;
  std::optional<std::string> body;  // none: no body and no Content-Length
  HeaderFields headers;
  bool ask_gzip = false;  // send "accept-encoding: gzip" and gunzip a gzip answer
};

// One HTTP answer; any status counts.
struct IncomingResponse {
  std::uint16_t status = 0;
  HeaderFields headers;  // in order; Content-Encoding and Content-Length are gone once gunzipped
  std::string body;      // base64 text of the decoded body, at most kMaxReplyBodyBytes of it
};

// One request over a client of its own (new connection, compiled-in roots, no proxy, no cookies, 30 s to connect,
// no other limit, no redirects followed). Blocking.
appshell::Result<IncomingResponse> send_portal_request(const OutgoingRequest& request);
