/*
 * Handles one bw_fetch call. It reads and checks the arguments, confines the URL to the portal by
 * prefix, makes the exchange and resolves with the relay reply. Every failure rejects the
 * responder with the first error met, so each path answers exactly once.
 */
#include "bw_fetch.h"

#include "appshell/args.h"
#include "portal_config.h"
#include "portal_exchange.h"
#include "relay_reply.h"

namespace {
constexpr std::string_view kCommand = "bw_fetch";
constexpr std::string_view kNotAllowed = "nicht erlaubt";
}  // namespace

bool is_portal_url(std::string_view url, std::string_view portal_base_url) { return url.starts_with(portal_base_url); }

void bw_fetch(const appshell::CommandRequest& request) { bw_fetch(request, kPortalBaseUrl); }

appshell::Result<PortalRequest> read_portal_request(const nlohmann::json& args, std::string_view portal_base_url) {
  using R = appshell::Result<PortalRequest>;
  // Read in this order, stopping at the first failure, so the error names the first bad key.
  auto url = appshell::arg_string(args, "url", kCommand);
  if (!url) return R::failure(url.error());
  auto method = appshell::arg_string(args, "method", kCommand);
  if (!method) return R::failure(method.error());
  auto body = appshell::arg_optional_string(args, "body", kCommand);
  if (!body) return R::failure(body.error());
  auto headers = appshell::arg_optional_string_map(args, "headers", kCommand);
  if (!headers) return R::failure(headers.error());

  // The portal check comes only after all four arguments have parsed, so an argument error takes
  // precedence over "nicht erlaubt".
  if (!is_portal_url(*url.value(), portal_base_url)) return R::failure(std::string(kNotAllowed));
  // A missing body becomes nullopt, and missing headers become an empty map.
  return PortalRequest{*method.value(), *url.value(),
                       body.value() ? std::optional<std::string>(*body.value()) : std::nullopt,
                       std::move(headers).value().value_or(appshell::StringMap())};
}

void bw_fetch(const appshell::CommandRequest& request, std::string_view portal_base_url) {
  const appshell::Responder& responder = request.responder;
  auto portal_request = read_portal_request(request.args, portal_base_url);
  // Returning the void reject call ends the function right after answering.
  if (!portal_request) return responder.reject(portal_request.error());
  auto answer = portal_exchange(std::move(portal_request).value());
  if (!answer) return responder.reject(answer.error());
  responder.resolve(write_relay_reply(std::move(answer).value()));
}
