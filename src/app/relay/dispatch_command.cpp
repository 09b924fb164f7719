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
    bw_fetch(std::move(request));
  } catch (const std::exception& error) {
    responder.reject(std::string("bw_fetch: ") + error.what());
  }
}

}  // namespace

bool dispatch_command(appshell::CommandRequest request) {
  if (std::string_view(request.name) != "bw_fetch") return false;
  appshell::spawn_task([request = std::move(request)]() mutable { run_bw_fetch(request); });
  return true;
}
