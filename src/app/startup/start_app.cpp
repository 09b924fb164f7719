#include "start_app.h"

#include <pthread.h>

#include <cstring>
#include <optional>

#include "appshell/builtin_groups.h"
#include "appshell/fail_fast.h"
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

[[noreturn]] void fail_to_start(const std::string& error) {
  appshell::fail_fast(std::string(kStartupFailure) + ": " + error);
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

int start_app(std::unique_ptr<appshell::UrlOpenerGroup> url_opener, appshell::SetupHook setup) {
  auto context = build_context_on_startup_thread();
  if (!context) fail_to_start(context.error());
  appshell::AppBuilder builder;
  builder.command_group(std::move(url_opener))
      .command_dispatcher(dispatch_command)
      .setup(setup)
      .builtin_groups(appshell::builtin_groups);
  auto status = builder.run(std::move(context.value()));
  if (!status) fail_to_start(status.error());
  return status.value();
}
