#pragma once
#include <gio/gio.h>

#include "appshell/gobject_ptr.h"

namespace appshell {

// g_bus_get's answer for the session bus: the process's shared connection, or null when there is none. By GLib's
// default that connection ends the whole process when the bus goes away; the one handed back only fails the calls
// on it then, for everyone who shares it.
GObjectPtr<GDBusConnection> finish_session_bus(GAsyncResult* result);

}  // namespace appshell
