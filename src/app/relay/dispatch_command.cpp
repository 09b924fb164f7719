#include "dispatch_command.h"

#include <string>
#include <string_view>

#include "appshell/async.h"
#include "bw_fetch.h"

namespace {

// Each call holds its worker for the whole exchange, so this is also how many exchanges run at once; a flood of
// calls waits in the queue instead of costing a thread each. Never destroyed (see appshell::TaskPool).
appshell::TaskPool& relay_pool() {
  static appshell::TaskPool& pool = *new appshell::TaskPool(32);
  return pool;
}

}  // namespace

bool dispatch_command(appshell::CommandRequest request) {
  if (std::string_view(request.name) != "bw_fetch") return false;
  const appshell::Responder responder = request.responder;
  relay_pool().spawn(
      [request = std::move(request)] { bw_fetch(request); },
      [responder](std::string_view reason) { responder.reject(appshell::command_failed_text("bw_fetch", reason)); });
  return true;
}
