#pragma once
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace appshell {

// Where a page command came from: the document's address as the bridge script took it before any page
// script ran, and the labels of the window that received it; never what page script claims.
struct CommandOrigin {
  std::string page_uri;
  bool local = false;  // the page is on the application-local origin
  std::string window_label;
  std::string webview_label;
};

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
std::string command_failed_text(std::string_view name, std::string_view reason);

}  // namespace appshell
