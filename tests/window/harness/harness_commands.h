#pragma once
#include <nlohmann/json.hpp>

#include "appshell/application.h"

// Answers one test request about the main window: eval, window, icon, ping, screenshot, notice, close.
// Every request carries an "id"; its answer carries the same id with "ok" and "value" or "error".
void handle_harness_request(appshell::App& app, const nlohmann::json& request);

// Reports each finished page load of the main window as a "load" event.
void report_loads(appshell::App& app);
