#include "dispatch_command.h"

#include <exception>
#include <string_view>

#include "appshell/async.h"
#include "bw_fetch.h"

namespace {

void run_bw_fetch(appshell::CommandRequest& request) {
  // No exception may end a worker thread, and the page must get its answer: out of memory is one.
  const appshell::Responder responder = request.responder;
  try {
    bw_fetch(request);
  } catch (const std::exception& error) {
    responder.reject(std::string("bw_fetch: ") + error.what());
  }
}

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
  if (!relay_pool().spawn([request = std::move(request)]() mutable { run_bw_fetch(request); }))
    responder.reject("bw_fetch: " + std::string(appshell::kNoWorkerText));
  return true;
}
