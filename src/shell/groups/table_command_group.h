#pragma once
#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "appshell/command_group.h"
#include "appshell/result.h"

namespace appshell {

using CommandHandler = std::function<void(CommandRequest& request)>;
using CommandTable = std::map<std::string, CommandHandler, std::less<>>;

// A group whose commands are a name -> handler table.
class TableCommandGroup final : public CommandGroup {
 public:
  TableCommandGroup(std::string name, CommandTable commands) : name_(std::move(name)), commands_(std::move(commands)) {}
  std::string_view name() const override { return name_; }
  bool invoke(std::string_view command, CommandRequest& request) override;
  const CommandTable& commands() const { return commands_; }

 private:
  std::string name_;
  CommandTable commands_;
};

// Answers with the value as JSON, or rejects with the error text.
void answer(const Responder& responder, const Result<nlohmann::json>& result);
inline void answer(const CommandRequest& request, const Result<nlohmann::json>& result) {
  answer(request.responder, result);
}

// Rejects a command this platform cannot carry out, naming it.
void answer_unsupported(const CommandRequest& request, std::string_view why);

// A handler that only answers `answer_unsupported`.
CommandHandler unsupported(std::string why);

}  // namespace appshell
