#include "appshell/default_handler.h"

#include <gio/gio.h>

#include <memory>

#include "session_bus.h"

namespace appshell {
namespace {

// A launch under way, shared by the launch and by the request for the session bus.
//
// GIO starts a handler that is activated over the session bus through the process's shared connection, made with
// GLib's default of ending the process when the bus goes away. The launch asks for that connection itself first,
// switches that off (finish_session_bus) and holds it until the launch has finished, so that GIO's own request
// finds this connection and not a new one: a lost bus then fails the launch alone. The launch does not wait for it.
struct Launch {
  std::string url;
  Opened opened;
  GObjectPtr<GDBusConnection> bus;
};
using SharedLaunch = std::shared_ptr<Launch>;

void on_session_bus(GObject*, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<SharedLaunch> launch(static_cast<SharedLaunch*>(data));
  (*launch)->bus = finish_session_bus(result);
}

void on_launched(GObject*, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<SharedLaunch> shared(static_cast<SharedLaunch*>(data));
  Launch& launch = **shared;
  g_autoptr(GError) error = nullptr;
  if (g_app_info_launch_default_for_uri_finish(result, &error)) return launch.opened(success());
  launch.opened(Outcome::failure("cannot open " + launch.url + ": " + (error ? error->message : "unknown error")));
}

}  // namespace

void open_with_default_handler(const std::string& url, Opened opened) {
  auto launch = std::make_shared<Launch>(Launch{url, std::move(opened), {}});
  if (g_getenv("DBUS_SESSION_BUS_ADDRESS"))
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_session_bus, new SharedLaunch(launch));
  g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, nullptr, on_launched, new SharedLaunch(launch));
}

}  // namespace appshell
