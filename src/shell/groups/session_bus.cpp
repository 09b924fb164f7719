/*
 * Finishes an async session-bus lookup, discarding any error, and turns off exit-on-close on the
 * connection.
 */
#include "session_bus.h"

namespace appshell {

GObjectPtr<GDBusConnection> finish_session_bus(GAsyncResult* result) {
  auto bus = GObjectPtr<GDBusConnection>::adopt(g_bus_get_finish(result, nullptr));
  if (bus) g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
  return bus;
}

}  // namespace appshell
