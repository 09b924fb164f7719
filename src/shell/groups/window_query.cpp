/*
 * Reads window and monitor state for the window commands from GTK 4, using Xlib where GTK has no
 * answer. Positions, the cursor, the primary monitor and the always-on-top flag are only available
 * on X11 and fail with a message elsewhere. The maximized and minimized checks also consult the
 * window's _NET_WM_STATE property, which is read again on every call. Sizes and positions are
 * answered in physical pixels: logical values times the integer scale factor.
 */
#include "window_query.h"

#include <X11/Xatom.h>
#include <gdk/x11/gdkx.h>

#include <algorithm>
#include <string>
#include <vector>

#include "appshell/text.h"

namespace appshell::window_query {
namespace {

using nlohmann::json;

const char* kNoX11 = "window positions are only known on an X11 display";

GdkSurface* surface_of(GtkWindow* window) { return gtk_native_get_surface(GTK_NATIVE(window)); }

bool on_x11(GdkSurface* surface) { return surface && GDK_IS_X11_SURFACE(surface); }

// The window's _NET_WM_STATE atoms: without a window manager, state requests show up only there.
std::vector<std::string> net_wm_state(GdkSurface* surface) {
  // An empty list stands both for a window with no state and for a surface that is not on X11.
  std::vector<std::string> names;
  if (!on_x11(surface)) return names;
  GdkDisplay* display = gdk_surface_get_display(surface);
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, rest = 0;
  unsigned char* data = nullptr;
  // Reads at most 64 atoms, since the length is given in 32-bit units, and leaves the property in
  // place. Any atoms beyond that are ignored.
  if (XGetWindowProperty(xdisplay, gdk_x11_surface_get_xid(surface),
                         gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type,
                         &format, &count, &rest, &data) == Success &&
      data && type == XA_ATOM && format == 32) {
    // For format 32, Xlib returns the items as long-sized values, which is the size of Atom, so
    // the items can be read as an Atom array.
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) names.push_back(gdk_x11_get_xatom_name_for_display(display, atoms[i]));
  }
  // Xlib may allocate data even when the type or format does not match, so it is freed whenever it
  // is set.
  if (data) XFree(data);
  return names;
}

bool has_state(GdkSurface* surface, std::string_view atom) {
  // Each call re-reads the whole property, so is_maximized may read it twice.
  auto names = net_wm_state(surface);
  return std::find(names.begin(), names.end(), atom) != names.end();
}

json size_json(int width, int height) { return {{"width", width}, {"height", height}}; }
json point_json(int x, int y) { return {{"x", x}, {"y", y}}; }

json rect_json(const GdkRectangle& area, int scale) {
  return {{"position", point_json(area.x * scale, area.y * scale)},
          {"size", size_json(area.width * scale, area.height * scale)}};
}

}  // namespace

int scale_factor(GtkWindow* window) { return gtk_widget_get_scale_factor(GTK_WIDGET(window)); }

Result<Point> outer_position(GtkWindow* window) {
  GdkSurface* surface = surface_of(window);
  if (!on_x11(surface)) return Result<Point>::failure(kNoX11);
  Display* xdisplay = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  int x = 0, y = 0;
  Window child;
  // Maps the surface's top-left corner to root-window coordinates, which are already physical
  // pixels.
  XTranslateCoordinates(xdisplay, gdk_x11_surface_get_xid(surface), DefaultRootWindow(xdisplay), 0, 0, &x, &y, &child);
  // The surface may carry a drawn shadow around the window proper.
  double shadow_x = 0, shadow_y = 0;
  gtk_native_get_surface_transform(GTK_NATIVE(window), &shadow_x, &shadow_y);
  const int scale = scale_factor(window);
  // Only the shadow offset is logical, so only it is scaled: a surface at 100,50 with a 12,12
  // shadow at scale 2 gives 124,74.
  return Point{x + static_cast<int>(shadow_x * scale), y + static_cast<int>(shadow_y * scale)};
}

Result<Point> inner_position(GtkWindow* window) {
  auto outer = outer_position(window);
  if (!outer) return outer;
  GtkWidget* content = gtk_window_get_child(window);
  graphene_point_t at = GRAPHENE_POINT_INIT(0, 0);
  graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0);
  // Without a child, or if the point cannot be mapped, the inner position equals the outer one.
  if (!content || !gtk_widget_compute_point(content, GTK_WIDGET(window), &origin, &at)) at = origin;
  const int scale = scale_factor(window);
  return Point{outer.value().x + static_cast<int>(at.x * scale), outer.value().y + static_cast<int>(at.y * scale)};
}

json outer_size(GtkWindow* window) {
  const int scale = scale_factor(window);
  return size_json(gtk_widget_get_width(GTK_WIDGET(window)) * scale, gtk_widget_get_height(GTK_WIDGET(window)) * scale);
}

json inner_size(GtkWindow* window) {
  GtkWidget* content = gtk_window_get_child(window);
  // Without a child, the inner size is the outer size.
  if (!content) return outer_size(window);
  const int scale = scale_factor(window);
  return size_json(gtk_widget_get_width(content) * scale, gtk_widget_get_height(content) * scale);
}

bool is_maximized(GtkWindow* window) {
  // GTK's own flag counts, or else both X11 maximize atoms together; one axis alone is not enough.
  return gtk_window_is_maximized(window) || (has_state(surface_of(window), "_NET_WM_STATE_MAXIMIZED_VERT") &&
                                             has_state(surface_of(window), "_NET_WM_STATE_MAXIMIZED_HORZ"));
}

bool is_minimized(GtkWindow* window) {
  GdkSurface* surface = surface_of(window);
  // GTK's toplevel state is checked first. Otherwise the X11 hidden atom decides, and that check
  // is false on other display servers.
  if (surface && GDK_IS_TOPLEVEL(surface) &&
      (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED))
    return true;
  return has_state(surface, "_NET_WM_STATE_HIDDEN");
}

Result<bool> is_always_on_top(GtkWindow* window) {
  GdkSurface* surface = surface_of(window);
  if (!on_x11(surface)) return Result<bool>::failure("the stacking state is only known on an X11 display");
  return has_state(surface, "_NET_WM_STATE_ABOVE");
}

std::string theme() {
  gboolean prefer_dark = false;
  g_autofree char* name = nullptr;
  // Both settings are read in one call. The returned name string is owned here and freed by
  // g_autofree.
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name,
               nullptr);
  const std::string theme_name = ascii_lower(name ? name : "");
  // Dark wins if the dark preference is set or the lower-cased name ends in "dark": "Example-Dark"
  // answers dark, "Example" answers light.
  return prefer_dark || theme_name.ends_with("dark") ? "dark" : "light";
}

json monitor_json(GdkMonitor* monitor) {
  // A null monitor gives JSON null, which current_monitor and primary_monitor pass on as their
  // answer.
  if (!monitor) return json();
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  GdkRectangle work_area = geometry;
  // The work area is only read on X11. Elsewhere it equals the full geometry.
  if (GDK_IS_X11_MONITOR(monitor)) gdk_x11_monitor_get_workarea(monitor, &work_area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const char* connector = gdk_monitor_get_connector(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  json out = rect_json(geometry, scale);
  // The name prefers the connector, then the model, and is null if both are missing.
  out["name"] = connector ? json(connector) : model ? json(model) : json();
  out["scale_factor"] = scale;
  out["work_area"] = rect_json(work_area, scale);
  return out;
}

json all_monitors() {
  json list = json::array();
  GListModel* monitors = gdk_display_get_monitors(gdk_display_get_default());
  for (guint i = 0; i < g_list_model_get_n_items(monitors); ++i) {
    // g_list_model_get_item returns a new reference, which g_autoptr releases at the end of each
    // iteration.
    g_autoptr(GdkMonitor) monitor = GDK_MONITOR(g_list_model_get_item(monitors, i));
    list.push_back(monitor_json(monitor));
  }
  return list;
}

json current_monitor(GtkWindow* window) {
  GdkSurface* surface = surface_of(window);
  if (!surface) return json();
  return monitor_json(gdk_display_get_monitor_at_surface(gdk_surface_get_display(surface), surface));
}

Result<json> primary_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (!GDK_IS_X11_DISPLAY(display)) return Result<json>::failure("there is no primary monitor on this display server");
  return monitor_json(gdk_x11_display_get_primary_monitor(display));
}

json monitor_at(int x, int y) {
  GListModel* monitors = gdk_display_get_monitors(gdk_display_get_default());
  for (guint i = 0; i < g_list_model_get_n_items(monitors); ++i) {
    g_autoptr(GdkMonitor) monitor = GDK_MONITOR(g_list_model_get_item(monitors, i));
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    // Geometry is logical, so it is scaled before it is compared with the physical point. A
    // monitor at x 0, 1920 wide at scale 2, covers x 0 through 3839.
    const bool inside = x >= area.x * scale && x < (area.x + area.width) * scale && y >= area.y * scale &&
                        y < (area.y + area.height) * scale;
    // Monitors are tested in list order, and the first that contains the point wins.
    if (inside) return monitor_json(monitor);
  }
  return json();
}

Result<Point> cursor_position() {
  GdkDisplay* display = gdk_display_get_default();
  if (!GDK_IS_X11_DISPLAY(display))
    return Result<Point>::failure("the cursor position is only known on an X11 display");
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  Window root, child;
  int root_x = 0, root_y = 0, x = 0, y = 0;
  unsigned int mask = 0;
  // XQueryPointer returns false when the pointer is on another screen of the display, and the
  // coordinates are then not used.
  if (!XQueryPointer(xdisplay, DefaultRootWindow(xdisplay), &root, &child, &root_x, &root_y, &x, &y, &mask))
    return Result<Point>::failure("the cursor is on another screen");
  // Root coordinates are physical pixels, matching the other positions.
  return Point{root_x, root_y};
}

}  // namespace appshell::window_query
