#include "portal_exchange.h"

#include "portal_error.h"
#include "portal_headers.h"
#include "portal_redirect.h"
#include "portal_request.h"

namespace {

using Result = appshell::Result<PortalAnswer>;

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The page's headers as the request carries them; Host and Content-Length are the client's own.
HeaderFields page_headers(const appshell::StringMap& headers) {
  HeaderFields fields;
  fields.reserve(headers.size());
  for (const auto& [name, value] : headers) {
    const std::string lower = appshell::ascii_lower(name);
    if (lower == "host" || lower == "content-length") continue;
    fields.push_back({name, value});
  }
  return fields;
}

// The first header line that must not go on the wire, as "Name: value".
std::optional<std::string> first_bad_header(const HeaderFields& fields) {
  for (const HeaderField& field : fields)
    if (!is_http_token(field.name) || !is_plain_header_value(field.value)) return field.name + ": " + field.value;
  return std::nullopt;
}

// The page may negotiate the encoding itself; then its answer reaches it as sent.
bool client_asks_for_gzip(const HeaderFields& fields) {
  return !find_header(fields, "accept-encoding") && !find_header(fields, "range");
}

}  // namespace

appshell::Result<PortalAnswer> portal_exchange(PortalRequest page) {
  // A method is written into the request line as it is: anything but a token could forge the request.
  if (!is_http_token(page.method))
    return Result::failure(failure_text(page.url, PortalFailure::bad_method, in_quotes(page.method)));

  OutgoingRequest request{std::move(page.method), std::move(page.url), std::move(page.body),
                          page_headers(page.headers)};
  if (std::optional<std::string> bad = first_bad_header(request.headers))
    return Result::failure(failure_text(request.url, PortalFailure::bad_header, in_quotes(*bad)));
  request.ask_gzip = client_asks_for_gzip(request.headers);

  for (int followed = 0;; ++followed) {
    appshell::Result<IncomingResponse> response = send_portal_request(request);
    if (!response) return Result::failure(response.error());
    if (is_redirect_status(response.value().status)) {
      if (followed == kMaxRedirects)
        return Result::failure(failure_text(request.url, PortalFailure::too_many_redirects,
                                            "more than " + std::to_string(kMaxRedirects) + " redirects"));
      appshell::Result<bool> followed_one = follow_redirect(request, response.value());
      if (!followed_one) return Result::failure(followed_one.error());
      if (followed_one.value()) continue;
    }
    IncomingResponse& answer = response.value();
    return PortalAnswer{answer.status, response_header_map(answer.headers), std::move(answer.body)};
  }
}
