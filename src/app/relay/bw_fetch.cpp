#include "bw_fetch.h"

#include "appshell/args.h"
#include "portal_config.h"
#include "portal_exchange.h"
#include "relay_reply.h"

namespace {
constexpr std::string_view kCommand = "bw_fetch";
constexpr std::string_view kNotAllowed = "nicht erlaubt";
}  // namespace

bool is_portal_url(std::string_view url, std::string_view portal_base_url) {
  return url.starts_with(portal_base_url);
}

void bw_fetch(appshell::CommandRequest request) { bw_fetch(std::move(request), PORTAL_BASE_URL); }

void bw_fetch(appshell::CommandRequest request, std::string_view portal_base_url) {
  const appshell::Responder& responder = request.responder;
  // Read in this order, stopping at the first failure, so the error names the first bad key.
  auto url = appshell::arg_string(request.args, "url", kCommand);
  if (!url) return responder.reject(url.error());
  auto method = appshell::arg_string(request.args, "method", kCommand);
  if (!method) return responder.reject(method.error());
  auto body = appshell::arg_optional_string(request.args, "body", kCommand);
  if (!body) return responder.reject(body.error());
  auto headers = appshell::arg_optional_string_map(request.args, "headers", kCommand);
  if (!headers) return responder.reject(headers.error());

  if (!is_portal_url(url.value(), portal_base_url)) return responder.reject(std::string(kNotAllowed));

  auto answer = portal_exchange(PortalRequest{std::move(method).value(), std::move(url).value(),
                                              std::move(body).value(), std::move(headers).value().value_or(appshell::StringMap())});
  if (!answer) return responder.reject(answer.error());
  responder.resolve(write_relay_reply(std::move(answer).value()));
}
