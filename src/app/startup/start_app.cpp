#include "start_app.h"

#include <pthread.h>

#include <cstring>
#include <optional>

#include "appshell/builtin_groups.h"
#include "appshell/process_end.h"
#include "context/context_builder.h"
#include "relay/dispatch_command.h"

namespace {

constexpr std::size_t kStartupStack = 8 * 1024 * 1024;  // a stack of known size, whatever the main thread's limit
constexpr const char* kStartupFailure = "Pemblo App konnte nicht gestartet werden";

struct StartupTask {
  appshell::EmbeddedFiles files;
  std::optional<appshell::Result<appshell::AppContext>> slot;
};

void* startup_thread(void* data) {
  pthread_setname_np(pthread_self(), "app-context");
  auto* task = static_cast<StartupTask*>(data);
  task->slot.emplace(build_app_context(task->files));
  return nullptr;
}

// The one end of a start that failed, whatever stopped it: the message on the standard error stream, then the
// fail-fast end. A failed setup hook is reported in the shell's own words; every other failure as the program's
// failure to start.
[[noreturn]] void fail_to_start(const appshell::StartFailure& failure) {
  if (failure.stage == appshell::StartFailure::Stage::Setup) appshell::fail_fast(failure.message);
  appshell::fail_fast(std::string(kStartupFailure) + ": " + failure.message);
}

// Builds the context on a thread of its own with an 8 MiB stack and waits for it; its error comes back with it.
appshell::Result<appshell::AppContext> build_context_on_startup_thread() {
  StartupTask task{embedded_files, std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kStartupStack);
  pthread_t thread;
  const int error = pthread_create(&thread, &attributes, startup_thread, &task);
  pthread_attr_destroy(&attributes);
  if (error != 0)
    return appshell::Result<appshell::AppContext>::failure(
        std::string("no start-up thread with an 8 MiB stack could be created: ") + std::strerror(error));
  pthread_join(thread, nullptr);
  return std::move(*task.slot);
}

}  // namespace

void start_app(std::unique_ptr<appshell::UrlOpenerGroup> url_opener, appshell::SetupHook setup) {
  auto context = build_context_on_startup_thread();
  if (!context) fail_to_start({appshell::StartFailure::Stage::Build, context.error()});
  appshell::AppBuilder builder;
  builder.command_group(std::move(url_opener))
      .command_dispatcher(dispatch_command)
      .setup(setup)
      .builtin_groups(appshell::builtin_groups);
  fail_to_start(builder.run(std::move(context.value())));
}
