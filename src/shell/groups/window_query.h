#pragma once
#include <gtk/gtk.h>

#include <nlohmann/json.hpp>

#include "appshell/result.h"

namespace appshell::window_query {

// Positions and sizes are physical pixels on the screen; scale_factor turns them into logical ones.
struct Point {
  int x = 0, y = 0;
};

Result<Point> outer_position(GtkWindow* window);
Result<Point> inner_position(GtkWindow* window);
nlohmann::json outer_size(GtkWindow* window);
nlohmann::json inner_size(GtkWindow* window);
int scale_factor(GtkWindow* window);

bool is_maximized(GtkWindow* window);
bool is_minimized(GtkWindow* window);
Result<bool> is_always_on_top(GtkWindow* window);
std::string theme();

nlohmann::json monitor_json(GdkMonitor* monitor);  // null for no monitor
nlohmann::json all_monitors();
nlohmann::json current_monitor(GtkWindow* window);
Result<nlohmann::json> primary_monitor();
nlohmann::json monitor_at(int x, int y);
Result<Point> cursor_position();

}  // namespace appshell::window_query
