#include "appshell/url_opener.h"

#include <gio/gio.h>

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

Outcome open_with_default_handler(const std::string& url) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return success();
  Outcome failed = Outcome::failure("cannot open " + url + ": " + (error ? error->message : "unknown error"));
  g_clear_error(&error);
  return failed;
}

UrlOpenerGroup::UrlOpenerGroup(UrlOpener opener) : opener_(std::move(opener)) {}

std::string_view UrlOpenerGroup::name() const { return kUrlOpenerGroup; }

Outcome UrlOpenerGroup::set_up(App& app) {
  const auto permissions = app.context().permissions;
  in_scope_ = [permissions](std::string_view url) { return permissions && url_in_scope(*permissions, url); };
  return success();
}

bool UrlOpenerGroup::invoke(std::string_view command, CommandRequest& request) {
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
  if (auto opened = opener_(address); !opened)
    request.responder.reject(opened.error());
  else
    request.responder.resolve("null");
  return true;
}

std::string UrlOpenerGroup::page_script() const {
  const std::string open_url = builtin_command_name(kUrlOpenerGroup, kOpenUrlCommand);
  std::string script = replace_all(std::string(kLinkClickTemplate), "@FUNCTION@", kBridgeFunction);
  return replace_all(std::move(script), "@OPEN_URL@", nlohmann::json(open_url).dump());
}

UrlOpenerGroup* url_opener_of(const App& app) {
  for (const auto& group : app.command_groups())
    if (auto* opener = dynamic_cast<UrlOpenerGroup*>(group.get())) return opener;
  return nullptr;
}

}  // namespace appshell
