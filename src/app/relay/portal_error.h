#pragma once
#include <curl/curl.h>

#include <string>
#include <string_view>

// The few kinds of failure a page gets to see; the detail after them comes from the client or from us.
enum class PortalFailure {
  invalid_url,
  bad_method,
  bad_header,
  name_resolution,
  connect,
  timeout,
  tls,
  io,
  protocol,
  too_many_redirects,
  insecure_redirect,
  decode,
  request,
};

std::string_view failure_name(PortalFailure kind);
PortalFailure failure_from_curl(CURLcode code);

// "<url>: <kind>: <detail>", the one shape of every relay error but "nicht erlaubt".
std::string failure_text(std::string_view url, PortalFailure kind, std::string_view detail);
