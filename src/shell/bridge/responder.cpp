/*
 * Ensures each command gets at most one answer. All copies of a Responder share one State, and
 * resolve or reject passes text to the sink only on the first call, because the atomic exchange
 * flips `settled` once even across threads. The file also builds the texts for unknown, refused
 * and failed commands.
 */
#include <atomic>

#include "appshell/command.h"

namespace appshell {

struct Responder::State {
  Sink sink;
  std::atomic<bool> settled{false};
};

Responder::Responder(Sink sink) : state_(std::make_shared<State>()) { state_->sink = std::move(sink); }

void Responder::resolve(std::string json_text) const {
  if (!state_->settled.exchange(true)) state_->sink(true, std::move(json_text));
}

void Responder::reject(std::string error_text) const {
  if (!state_->settled.exchange(true)) state_->sink(false, std::move(error_text));
}

bool Responder::settled() const { return state_->settled.load(); }

std::string command_not_found_text(std::string_view name) { return "command " + std::string(name) + " not found"; }

std::string command_refused_text(std::string_view name) {
  return "command " + std::string(name) + " not allowed by the permission set";
}

std::string command_failed_text(std::string_view name, std::string_view reason) {
  const std::string named = name.empty() ? std::string() : " " + std::string(name);
  return "command" + named + " failed: " + std::string(reason);
}

}  // namespace appshell
