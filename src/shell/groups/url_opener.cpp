/*
 * Handles a page's request to open a URL. invoke reads the "url" argument, checks it against the
 * permission scope captured by set_up, and hands it to the injected opener, whose completion
 * answers the call. page_script builds a window click listener that sends ctrl- or shift-clicks,
 * and target=_blank clicks, on http, https, mailto and tel links through the bridge to this same
 * command. set_up must run before invoke; until it does, every URL is rejected.
 */
#include "appshell/url_opener.h"

#include "appshell/args.h"
#include "appshell/bridge.h"
#include "appshell/permissions.h"
#include "appshell/text.h"

namespace appshell {
namespace {

// Runs after the page's own click handlers (bubble phase on window) and leaves alone any click
// one of them has already cancelled.
constexpr std::string_view kLinkClickTemplate = R"JS((function () {
  var invoke = window.@FUNCTION@;
  if (!invoke) return;
  var PROTOCOLS = ["http:", "https:", "mailto:", "tel:"];
  window.addEventListener("click", function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var path = event.composedPath ? event.composedPath() : [];
    var link = null;
    for (var i = 0; i < path.length; i++) {
      if (path[i] && path[i].tagName === "A") { link = path[i]; break; }
    }
    if (!link || !link.href) return;
    if (!(link.target === "_blank" || event.ctrlKey || event.shiftKey)) return;
    if (PROTOCOLS.indexOf(link.protocol) < 0) return;
    event.preventDefault();
    invoke(@OPEN_URL@, { url: link.href }).catch(function () {});
  });
})();
)JS";

}  // namespace

UrlOpenerGroup::UrlOpenerGroup(UrlOpener opener) : opener_(std::move(opener)) {}

std::string_view UrlOpenerGroup::name() const { return kUrlOpenerGroup; }

Outcome UrlOpenerGroup::set_up(App& app) {
  const auto permissions = app.context().permissions;
  // The permissions pointer is copied into the lambda. If it is null, every URL is out of scope.
  in_scope_ = [permissions](std::string_view url) { return permissions && url_in_scope(*permissions, url); };
  return success();
}

bool UrlOpenerGroup::invoke(std::string_view command, CommandRequest& request) {
  // Once the name matches, every outcome is answered here and true is returned, including the
  // rejections.
  if (command != kOpenUrlCommand) return false;
  const std::string full_name = builtin_command_name(kUrlOpenerGroup, kOpenUrlCommand);
  auto url = arg_string(request.args, "url", full_name);
  if (!url) {
    request.responder.reject(url.error());
    return true;
  }
  const std::string& address = *url.value();
  if (!in_scope_ || !in_scope_(address)) {
    request.responder.reject("url-opener: not allowed to open " + address);
    return true;
  }
  opener_(address, answer_when_opened(request.responder));
  return true;
}

std::string UrlOpenerGroup::page_script() const {
  const std::string open_url = builtin_command_name(kUrlOpenerGroup, kOpenUrlCommand);
  std::string script = replace_all(std::string(kLinkClickTemplate), "@FUNCTION@", kBridgeFunction);
  // The command name goes in as a JSON string literal, so it reaches the script already quoted and
  // escaped.
  return replace_all(std::move(script), "@OPEN_URL@", nlohmann::json(open_url).dump());
}

Opened answer_when_opened(Responder responder) {
  return [responder = std::move(responder)](const Outcome& opened) {
    // A failed outcome rejects with its error text. Success resolves with the JSON text null.
    if (!opened) return responder.reject(opened.error());
    responder.resolve("null");
  };
}

UrlOpenerGroup* url_opener_of(const App& app) {
  // Returns the first registered group that is a UrlOpenerGroup, or null if there is none.
  for (const auto& group : app.command_groups())
    if (auto* opener = dynamic_cast<UrlOpenerGroup*>(group.get())) return opener;
  return nullptr;
}

}  // namespace appshell
