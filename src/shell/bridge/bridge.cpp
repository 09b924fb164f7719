/*
 * Builds, checks and routes the messages that pass between a page and the shell. draw_invoke_key
 * draws a random hex key; render_bridge_script fills the page-side template with it, so every
 * message the page sends carries that key, the page address and a per-document token.
 * parse_bridge_message turns the text back into a BridgeMessage only when its size, JSON shape and
 * key all pass. origin_of makes a CommandOrigin from that message. route_command checks
 * permissions and hands the request to a built-in group or the dispatcher, and rejects the page's
 * promise when nothing takes the request or a handler throws.
 */
#include "appshell/bridge.h"

#include <sys/random.h>

#include <cstdio>
#include <exception>

#include "appshell/json_text.h"
#include "appshell/text.h"
#include "appshell/url.h"

namespace appshell {
namespace {

// Page side of the bridge. It keeps its own references to JSON and postMessage so page scripts that
// replace them later cannot see the key.
constexpr std::string_view kBridgeTemplate = R"JS((function () {
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.@HANDLER@;
  if (!channel || window.@FUNCTION@) return;
  var send = channel.postMessage.bind(channel);
  var stringify = JSON.stringify, parse = JSON.parse, create = Object.create;
  var dispatch = window.dispatchEvent.bind(window), Custom = CustomEvent;
  var key = "@KEY@";
  // Taken before any page script runs and kept out of its reach: a message handled after the window
  // has moved on is still judged by the document that sent it.
  var page = location.href;
  // This document's own: what the shell hands back to it names it, and a later document draws another.
  var token = "", bytes = crypto.getRandomValues(new Uint8Array(16));
  for (var i = 0; i < bytes.length; i++) token += (bytes[i] + 256).toString(16).slice(1);
  function invoke(cmd, args) {
    var text;
    try {
      // No prototype: a toJSON that page scripts put on Object.prototype never sees the key.
      var message = create(null);
      message.key = key;
      message.page = page;
      message.document = token;
      message.cmd = cmd;
      message.args = args === undefined ? {} : args;
      text = stringify(message);
    } catch (e) {
      return Promise.reject("bridge: arguments are not JSON: " + (e && e.message));
    }
    // Each character is at least one byte: past the cap in characters is past it in bytes too, and
    // the message need not cross to the native side at all.
    if (text.length > @CAP@) return Promise.reject(@TOO_LARGE@);
    return send(text).then(function (reply) {
      return parse(reply);
    }, function (error) {
      throw error && typeof error === "object" && "message" in error ? String(error.message) : String(error);
    });
  }
  // One DOM event per listener id, all sharing one payload. A delivery for another document (one the window
  // showed before) finds another token and touches nothing; no page global is used before the check.
  function deliver(owner, type, event, ids, payload) {
    if (owner !== token) return;
    var shared = parse(payload), list = parse(ids);
    for (var n = 0; n < list.length; n++) {
      var init = create(null);
      init.detail = { event: event, id: list[n], payload: shared };
      dispatch(new Custom(type, init));
    }
  }
  Object.defineProperty(window, "@FUNCTION@", { value: invoke });
  Object.defineProperty(window, "@DELIVER@", { value: deliver });
})();
)JS";

// Unequal lengths return false at once. Equal lengths always walk every byte, gathering the XOR of
// each pair into one value, so a mismatch in the first byte costs as long as one in the last.
bool same_key(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;  // no early exit: timing says nothing about the key
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Checks the permission, then hands the request to the group or the program's dispatcher that takes it.
// `responder` and `name` are the request's own, kept by the caller: the request may move on.
void check_and_dispatch(const CommandRoutes& routes, CommandRequest request, const Responder& responder,
                        std::string_view name) {
  // The routes may ask for more checks, never for fewer; a missing check then refuses rather than lets through.
  const bool checked = always_needs_permission_check(name, request.origin) ||
                       (routes.needs_check && routes.needs_check(name, request.origin));
  // A checked command passes only when `permitted` is set and returns true, so routes with no
  // `permitted` function refuse every checked command.
  if (checked && !(routes.permitted && routes.permitted(name, request.origin))) {
    responder.reject(command_refused_text(name));
    return;
  }
  // A built-in name is the prefix, then a group, the separator and a command. A name without the
  // separator, or one whose group is absent or declines the command, falls through to the
  // not-found rejection below.
  if (is_builtin_command(name)) {
    const std::string_view target = name.substr(kBuiltinCommandPrefix.size());
    const auto bar = target.find(kBuiltinCommandSeparator);
    if (bar != std::string_view::npos) {
      const std::string_view group = target.substr(0, bar),
                             command = target.substr(bar + kBuiltinCommandSeparator.size());
      // Groups are tried in order. A group with the right name whose invoke returns false lets the
      // loop go on to any later group of the same name.
      for (CommandGroup* candidate : routes.groups)
        if (candidate->name() == group && candidate->invoke(command, request)) return;
    }
  } else if (routes.dispatcher && routes.dispatcher(std::move(request))) {
    return;
  }
  // Reached only when no group and no dispatcher took the request.
  responder.reject(command_not_found_text(name));
}

}  // namespace

// A short read or a failed call both count as failure, so no partial key is ever returned.
Result<std::string> draw_invoke_key() {
  unsigned char bytes[16];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
    return Result<std::string>::failure("the system random source gave no invoke key");
  // Each byte becomes two lowercase hex digits (0x0a gives "0a"), so 16 bytes make a 32-character
  // key that needs no escaping inside the template's quoted string.
  std::string key;
  for (unsigned char b : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", b);
    key += hex;
  }
  return key;
}

// Each placeholder is replaced everywhere it appears. The cap goes in as a decimal number, and the
// too-large text goes in as a JSON string literal, which keeps quotes and backslashes in it a
// valid JavaScript string.
std::string render_bridge_script(std::string_view invoke_key) {
  std::string script = replace_all(std::string(kBridgeTemplate), "@HANDLER@", kBridgeHandler);
  script = replace_all(std::move(script), "@FUNCTION@", kBridgeFunction);
  script = replace_all(std::move(script), "@DELIVER@", kEventDeliveryFunction);
  script = replace_all(std::move(script), "@CAP@", std::to_string(kBridgeMessageCap));
  script = replace_all(std::move(script), "@TOO_LARGE@", nlohmann::json(kMessageTooLargeText).dump());
  return replace_all(std::move(script), "@KEY@", invoke_key);
}

// Checks run in this order, and the first to fail gives the error. The size is checked before
// parsing, so oversized text is never parsed, and the key is checked before any other field.
Result<BridgeMessage> parse_bridge_message(std::string_view text, std::string_view invoke_key) {
  using R = Result<BridgeMessage>;
  if (text.size() > kBridgeMessageCap) return R::failure(std::string(kMessageTooLargeText));
  std::optional<nlohmann::json> read = read_json_text(text);
  if (!read) return R::failure("bridge: the message is not JSON");
  nlohmann::json& message = *read;
  if (!message.is_object()) return R::failure("bridge: the message is not a JSON object");
  const auto key = message.find("key");
  if (key == message.end() || !key->is_string() || !same_key(key->get_ref<const std::string&>(), invoke_key))
    return R::failure("bridge: the message lacks the invoke key");
  const auto page = message.find("page");
  if (page == message.end() || !page->is_string()) return R::failure("bridge: the message lacks the page address");
  const auto document = message.find("document");
  if (document == message.end() || !document->is_string())
    return R::failure("bridge: the message lacks the document token");
  const auto name = message.find("cmd");
  if (name == message.end() || !name->is_string() || name->get_ref<const std::string&>().empty())
    return R::failure("bridge: the command name must be a non-empty string");
  const auto args = message.find("args");
  // The arguments must be present and an object; the page script sends {} when a call passes none.
  if (args == message.end() || !args->is_object()) return R::failure("bridge: the arguments must be a JSON object");
  // The arguments are moved out of the parsed tree rather than copied; the name, page and document
  // are copied as strings.
  return BridgeMessage{name->get<std::string>(), std::move(*args), page->get<std::string>(),
                       document->get<std::string>()};
}

// Locality is judged from the page address the message carries, which the page script captured
// when it first ran, not from where the window is now.
CommandOrigin origin_of(const BridgeMessage& message, std::string window_label, std::string webview_label) {
  return {message.page_uri, is_local_origin(message.page_uri), std::move(window_label), std::move(webview_label),
          message.document_token};
}

void route_command(const CommandRoutes& routes, CommandRequest request) {
  // Kept before the request moves on; a handler that already answered keeps its answer (a responder
  // settles once), so the page's promise is settled exactly once either way.
  const Responder responder = request.responder;
  const std::string name = request.name;
  try {
    check_and_dispatch(routes, std::move(request), responder, name);
  } catch (const std::exception& error) {
    // A std::exception rejects with its what() text, for example "command x failed: boom";
    // anything else thrown gives "unknown error".
    responder.reject(command_failed_text(name, error.what()));
  } catch (...) {
    responder.reject(command_failed_text(name, "unknown error"));
  }
}

}  // namespace appshell
