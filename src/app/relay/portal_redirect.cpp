#include "portal_redirect.h"

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string_view>

#include "portal_error.h"

namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// The Location resolved against the current URL, whatever scheme and host it names.
std::optional<std::string> resolve_location(const std::string& current, std::string_view location) {
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, current.c_str(), 0) != CURLUE_OK) return std::nullopt;
  if (curl_url_set(url.get(), CURLUPART_URL, std::string(location).c_str(), 0) != CURLUE_OK) return std::nullopt;
  char* text = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) return std::nullopt;
  std::string resolved(text);
  curl_free(text);
  return resolved;
}

bool is_one_of(std::string_view method, std::initializer_list<std::string_view> methods) {
  for (std::string_view m : methods)
    if (method == m) return true;
  return false;
}

// The method of the follow-up, or none when this status is not followed for this method.
std::optional<std::string> follow_up_method(std::uint16_t status, const std::string& method) {
  switch (status) {
    case 301:
    case 302:
    case 303: return is_one_of(method, {"GET", "HEAD"}) ? method : "GET";
    case 307:
    case 308:
      if (is_one_of(method, {"GET", "HEAD", "OPTIONS", "TRACE"})) return method;
      return std::nullopt;
    default: return std::nullopt;
  }
}

}  // namespace

appshell::Result<bool> follow_redirect(OutgoingRequest& request, const IncomingResponse& response) {
  std::optional<std::string> method = follow_up_method(response.status, request.method);
  if (!method) return false;
  const HeaderField* location = find_header(response.headers, "location");
  if (!location) return false;
  std::optional<std::string> target = resolve_location(request.url, trim_blanks(location->value));
  if (!target) return false;
  // The page's headers go along, API keys among them; the resolved URL's scheme is in lower case.
  if (!target->starts_with("https://"))
    return appshell::Result<bool>::failure(
        failure_text(request.url, PortalFailure::insecure_redirect, *target + " is not an https address"));

  request.method = std::move(*method);
  request.url = std::move(*target);
  request.body.reset();
  // Credentials stay with the address the page chose; a follow-up may lead anywhere.
  for (std::string_view name : {"content-length", "cookie", "authorization"}) remove_headers(request.headers, name);
  return true;
}
