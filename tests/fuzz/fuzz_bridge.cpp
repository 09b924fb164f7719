// A page's bridge message, parsed and routed. The input is the message text; one extra member that the bridge
// ignores sets the scene: "allow" (what the permission set says).
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "appshell/bridge.h"
#include "appshell/url.h"
#include "fuzz_check.h"

namespace {

using nlohmann::json;

constexpr std::string_view kKey = "0123456789abcdef0123456789abcdef";

bool group_took = false;
bool dispatcher_took = false;

// Takes "plugin:events|echo", which answers at once, and "plugin:events|throw", which throws before answering.
class EchoGroup : public appshell::CommandGroup {
 public:
  std::string_view name() const override { return "events"; }
  bool invoke(std::string_view command, appshell::CommandRequest& request) override {
    if (command == "throw") throw std::runtime_error("thrown");
    if (command != "echo") return false;
    group_took = true;
    request.responder.resolve(request.args.dump());
    return true;
  }
};

// NOLINTNEXTLINE(performance-unnecessary-value-param): a CommandDispatcher takes its request by value.
bool take_app_command(appshell::CommandRequest request) {
  if (request.name != "app_command") return false;
  dispatcher_took = true;
  request.responder.resolve("1");
  return true;
}

bool is_string(const json& message, const char* name) { return message.contains(name) && message[name].is_string(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto message = appshell::parse_bridge_message(text, kKey);

  // Accepted exactly when it is a JSON object with the key, a non-empty command name, an argument object and the
  // sending page's address.
  const json parsed = json::parse(text, nullptr, false);
  const bool well_formed = parsed.is_object() && is_string(parsed, "key") && parsed["key"] == kKey &&
                           is_string(parsed, "cmd") && !parsed["cmd"].get<std::string>().empty() &&
                           parsed.contains("args") && parsed["args"].is_object() && is_string(parsed, "page");
  FUZZ_CHECK(bool(message) == well_formed);
  if (!message) {
    FUZZ_CHECK(message.error().starts_with("bridge: "));
    return 0;
  }
  const std::string name = message.value().name;
  FUZZ_CHECK(name == parsed["cmd"] && message.value().args == parsed["args"]);

  // Judged by the page that sent it, and nothing else.
  appshell::CommandOrigin origin = appshell::origin_of(message.value(), "main", "main");
  FUZZ_CHECK(origin.page_uri == parsed["page"]);
  const bool local = appshell::is_local_origin(origin.page_uri);
  FUZZ_CHECK(origin.local == local);
  const bool allow = parsed.contains("allow") && parsed["allow"] == true;
  EchoGroup group;
  appshell::CommandRoutes routes;
  routes.permitted = [allow](std::string_view, const appshell::CommandOrigin&) { return allow; };
  routes.needs_check = [](std::string_view, const appshell::CommandOrigin&) { return false; };
  routes.groups = {&group};
  routes.dispatcher = take_app_command;

  int answers = 0;
  std::string answer;
  group_took = dispatcher_took = false;
  appshell::route_command(routes, {name, std::move(message).value().args, std::move(origin),
                                   appshell::Responder([&](bool, std::string text) {
                                     ++answers;
                                     answer = std::move(text);
                                   })});

  // Answered exactly once, by the right place: built-in commands and every call from a foreign page only with
  // the permission set's leave.
  FUZZ_CHECK(answers == 1);
  const bool builtin = name.starts_with("plugin:");
  const bool refused = (builtin || !local) && !allow;
  FUZZ_CHECK(!group_took || (!refused && name == "plugin:events|echo"));
  FUZZ_CHECK(!dispatcher_took || (!refused && name == "app_command"));
  const bool thrown = !refused && name == "plugin:events|throw";
  if (refused) FUZZ_CHECK(answer == appshell::command_refused_text(name));
  if (thrown) FUZZ_CHECK(answer == appshell::command_failed_text(name, "thrown"));
  if (!refused && !thrown && !group_took && !dispatcher_took)
    FUZZ_CHECK(answer == appshell::command_not_found_text(name));
  return 0;
}
