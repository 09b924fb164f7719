#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace appshell {

// Page commands of the built-in groups are addressed as "plugin:<group>|<command>"; any other name is the
// application's own.
inline constexpr std::string_view kBuiltinCommandPrefix = "plugin:";
inline constexpr std::string_view kBuiltinCommandSeparator = "|";

// Where a page command came from: the document's address as the bridge script took it before any page
// script ran, and the labels of the window that received it; never what page script claims.
struct CommandOrigin {
  std::string page_uri;
  bool local = false;  // the page is on the application-local origin
  std::string window_label;
  std::string webview_label;
  // Drawn by the bridge script for this one document: what the shell hands back to the document (its events)
  // names it, so a later document in the same web view never takes it. Empty for a call made by no page.
  std::string document_token = {};
};

inline bool is_builtin_command(std::string_view name) { return name.starts_with(kBuiltinCommandPrefix); }

// Built-in commands and every call from a page off the local origin pass the permission check, whatever the
// permission set says; only the application's own commands from local pages may go unchecked.
inline bool always_needs_permission_check(std::string_view name, const CommandOrigin& origin) {
  return is_builtin_command(name) || !origin.local;
}

// Settles one page promise exactly once. Copies share the same call; any thread may answer,
// the sink the bridge installs hands the answer to the main context.
class Responder {
 public:
  // ok = true: `text` is a JSON text the page promise resolves with (parsed);
  // ok = false: `text` is the plain error text the page promise rejects with.
  using Sink = std::function<void(bool ok, std::string text)>;

  explicit Responder(Sink sink);

  void resolve(std::string json_text) const;
  void reject(std::string error_text) const;
  bool settled() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

struct CommandRequest {
  std::string name;
  nlohmann::json args;  // always a JSON object
  CommandOrigin origin;
  Responder responder;
};

// The application's own commands. Returns true when it took the request (and will answer it);
// false leaves the request to the shell, which rejects it as not found.
using CommandDispatcher = bool (*)(CommandRequest request);

// The shell's own rejection texts, kept in one place so tests can match them.
std::string command_not_found_text(std::string_view name);
std::string command_refused_text(std::string_view name);
// A call whose handler or task threw, or whose task could not run, on whichever thread or pool; `name` is empty for a
// message that could not be read far enough to know its command.
std::string command_failed_text(std::string_view name, std::string_view reason);

}  // namespace appshell
