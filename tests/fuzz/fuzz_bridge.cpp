// A page's bridge message, parsed and routed, and its arguments read by the integer readers. The input is the
// message text; one extra member that the bridge ignores sets the scene: "allow" (what the permission set says). The
// arguments' members "n", "min" and "max" give the integer readers a number and its bounds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "appshell/args.h"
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

// The whole number a member holds, worked out in 128 bits: an integer of either kind as it is, a double only when it
// is whole and below 2^53 in size (beyond, the double may not be what the page wrote).
std::optional<__int128> exact_whole(const json& number) {
  if (number.is_number_unsigned()) return number.get<std::uint64_t>();
  if (number.is_number_integer()) return number.get<std::int64_t>();  // true of the unsigned kind too
  if (!number.is_number_float()) return std::nullopt;
  const double value = number.get<double>();
  if (std::isnan(value) || std::floor(value) != value || std::fabs(value) >= 9007199254740992.0) return std::nullopt;
  return static_cast<__int128>(value);
}

std::int64_t bound(const json& args, const char* name, std::int64_t otherwise) {
  if (!args.contains(name) || !args[name].is_number_integer()) return otherwise;
  return args[name].get<std::int64_t>();
}

// The integer readers take "n" exactly when it is a whole number from "min" to "max", and hand back that number;
// arg_member takes it for an integer kind when it is an integer that fits the kind. Never through a double.
void check_integer_readers(const json& args, const std::string& command) {
  const std::int64_t min = bound(args, "min", INT64_MIN), max = bound(args, "max", INT64_MAX);
  const bool present = args.contains("n");
  const json& n = present ? args["n"] : args;
  const std::optional<__int128> whole = present ? exact_whole(n) : std::nullopt;
  const bool fits = whole && *whole >= min && *whole <= max;
  const auto integer = appshell::arg_integer(args, "n", command, min, max);
  FUZZ_CHECK(bool(integer) == fits);
  if (fits) FUZZ_CHECK(integer.value() == *whole);
  if (!fits && present && n.is_number())
    FUZZ_CHECK(integer.error() ==
               appshell::arg_error_text(
                   "n", command, "expected an integer from " + std::to_string(min) + " to " + std::to_string(max)));
  const auto optional = appshell::arg_optional_integer(args, "n", command, min, max);
  FUZZ_CHECK(bool(optional) == (fits || !present || n.is_null()));
  if (fits) FUZZ_CHECK(optional.value() == *whole);

  const bool is_integer = present && n.is_number_integer();  // either integer kind
  const auto as_signed = appshell::arg_member(args, "n", command, json::value_t::number_integer);
  FUZZ_CHECK(bool(as_signed) == (is_integer && *exact_whole(n) <= INT64_MAX));
  if (as_signed) FUZZ_CHECK(as_signed.value()->get<std::int64_t>() == *exact_whole(n));
  const auto as_unsigned = appshell::arg_member(args, "n", command, json::value_t::number_unsigned);
  FUZZ_CHECK(bool(as_unsigned) == (is_integer && *exact_whole(n) >= 0));
  if (as_unsigned) FUZZ_CHECK(as_unsigned.value()->get<std::uint64_t>() == *exact_whole(n));
  FUZZ_CHECK(bool(appshell::arg_member(args, "n", command, json::value_t::number_float)) == (present && n.is_number()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto message = appshell::parse_bridge_message(text, kKey);

  // Accepted exactly when it is a JSON object with the key, a non-empty command name, an argument object, the
  // sending page's address and its document token.
  const json parsed = json::parse(text, nullptr, false);
  const bool well_formed = parsed.is_object() && is_string(parsed, "key") && parsed["key"] == kKey &&
                           is_string(parsed, "cmd") && !parsed["cmd"].get<std::string>().empty() &&
                           parsed.contains("args") && parsed["args"].is_object() && is_string(parsed, "page") &&
                           is_string(parsed, "document");
  FUZZ_CHECK(bool(message) == well_formed);
  if (!message) {
    FUZZ_CHECK(message.error().starts_with("bridge: "));
    return 0;
  }
  const std::string name = message.value().name;
  FUZZ_CHECK(name == parsed["cmd"] && message.value().args == parsed["args"]);
  check_integer_readers(message.value().args, name);

  // Judged by the page that sent it, and nothing else.
  appshell::CommandOrigin origin = appshell::origin_of(message.value(), "main", "main");
  FUZZ_CHECK(origin.page_uri == parsed["page"] && origin.document_token == parsed["document"]);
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
