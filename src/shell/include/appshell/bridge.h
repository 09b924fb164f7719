#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "appshell/command.h"
#include "appshell/command_group.h"
#include "appshell/result.h"

namespace appshell {

// The page function the bridge script defines: __appshellInvoke(name, args) returns a promise that
// resolves with the parsed JSON reply or rejects with the plain error text.
inline constexpr std::string_view kBridgeFunction = "__appshellInvoke";
// The page function through which the shell hands events to a document:
// __appshellDeliverEvent(document, type, event, ids, payload). It acts only when `document` is the token its own
// document drew, so a delivery that arrives after the window has moved on reaches nothing.
inline constexpr std::string_view kEventDeliveryFunction = "__appshellDeliverEvent";
// The script message handler the bridge posts to.
inline constexpr std::string_view kBridgeHandler = "appshell";

// A page message above this many bytes is refused before it is read through: a window that parsed it
// would stand still for seconds (the relay's own replies stop at 64 MiB).
inline constexpr std::size_t kBridgeMessageCap = std::size_t{128} << 20;
inline constexpr std::string_view kMessageTooLargeText = "bridge: the message is larger than 128 MiB";

// A fresh key from the operating system's random source, as 32 hex digits; an error when the source gives none.
Result<std::string> draw_invoke_key();

// The bridge script with the key built in. Injected into the top frame of every page, before the
// page's own scripts, so sub-frames never learn the key. It takes the document's address at that
// moment and draws the document's token, and sends both with every call; page scripts can read neither.
std::string render_bridge_script(std::string_view invoke_key);

// One page call as it arrives: {"key": text, "page": text, "document": text, "cmd": text, "args": object},
// sent as a JSON text. `page` is the address of the document that made the call, `document` its token.
struct BridgeMessage {
  std::string name;
  nlohmann::json args;
  std::string page_uri;
  std::string document_token;
};

// Refuses anything malformed or larger than the cap, and any message without the right key, with a
// text saying why.
Result<BridgeMessage> parse_bridge_message(std::string_view text, std::string_view invoke_key);

// A call is judged by the document that made it, never by what the window shows by the time the call
// is handled: a page that navigates the window to the app's own origin stays a page of its own origin.
CommandOrigin origin_of(const BridgeMessage& message, std::string window_label, std::string webview_label);

// Where page commands go. The checks see the page as its bridge reported it.
struct CommandRoutes {
  // Whether the permission set lets this page run this command (built-in or from a non-local page).
  std::function<bool(std::string_view name, const CommandOrigin& origin)> permitted;
  // Whether the set asks to check this command as well; built-in commands and pages off the local origin are
  // checked whatever it says.
  std::function<bool(std::string_view name, const CommandOrigin& origin)> needs_check;
  // Built-in groups in registration order; several may share a name (each takes its own commands).
  std::vector<CommandGroup*> groups;
  CommandDispatcher dispatcher = nullptr;
};

// "plugin:<group>|<command>" goes to the groups, every other name to the dispatcher; a refused call
// and a call nobody takes are rejected with the shell's texts. The request is always answered once:
// whatever a handler throws rejects the call (unless the handler answered first) and goes no further.
void route_command(const CommandRoutes& routes, CommandRequest request);

}  // namespace appshell
