/*
 * Dispatches a command name to a handler looked up in the group's table. It also provides shared
 * helpers that answer a request with a JSON value as text or its error, or reject it as not
 * supported on this platform.
 */
#include "table_command_group.h"

namespace appshell {

bool TableCommandGroup::invoke(std::string_view command, CommandRequest& request) {
  auto entry = commands_.find(command);
  // Returning false tells the caller that this group has no entry for the name.
  if (entry == commands_.end()) return false;
  entry->second(request);
  return true;
}

void answer(const Responder& responder, const Result<nlohmann::json>& result) {
  if (result)
    responder.resolve(result.value().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  else
    responder.reject(result.error());
}

void answer_unsupported(const CommandRequest& request, std::string_view why) {
  request.responder.reject("command " + request.name + " is not supported on this platform: " + std::string(why));
}

CommandHandler unsupported(std::string why) {
  return [why = std::move(why)](CommandRequest& request) { answer_unsupported(request, why); };
}

}  // namespace appshell
