#include "appshell/default_handler.h"

#include <gio/gio.h>

#include <memory>

#include "session_bus.h"

namespace appshell {
namespace {

// GIO starts a handler that is activated over the session bus through the process's shared connection, made with
// GLib's default of ending the process when the bus goes away. Asking for that connection first switches that off
// as soon as it is ready, ahead of the launch's own request for it, so a lost bus fails the launch alone. The
// launch does not wait for this.
void keep_bus_loss_from_ending_process() {
  if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) return;
  g_bus_get(
      G_BUS_TYPE_SESSION, nullptr, [](GObject*, GAsyncResult* result, gpointer) { finish_session_bus(result); },
      nullptr);
}

struct Launch {
  std::string url;
  Opened opened;
};

void on_launched(GObject*, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Launch> launch(static_cast<Launch*>(data));
  g_autoptr(GError) error = nullptr;
  if (g_app_info_launch_default_for_uri_finish(result, &error)) return launch->opened(success());
  launch->opened(Outcome::failure("cannot open " + launch->url + ": " + (error ? error->message : "unknown error")));
}

}  // namespace

void open_with_default_handler(const std::string& url, Opened opened) {
  auto launch = std::make_unique<Launch>(Launch{url, std::move(opened)});
  keep_bus_loss_from_ending_process();
  g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, nullptr, on_launched, launch.release());
}

}  // namespace appshell
