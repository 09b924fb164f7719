/*
 * Builds the "window" command table, mapping command names to GTK 4 calls on the target window
 * that arg_window picks for each request. Four adapters cover most entries. query answers with a
 * value read from the window; action and flag_setter apply a change and answer null; global
 * answers without any window. Positions, sizes, monitors and stacking state come from
 * window_query, which has some of them only on X11. Commands that GTK 4 or the desktop leave to
 * others are rejected through unsupported with a reason.
 */
#include "appshell/args.h"
#include "group_args.h"
#include "groups.h"
#include "window_query.h"

namespace appshell {
namespace {

using nlohmann::json;
namespace wq = window_query;

json point(const wq::Point& p) { return {{"x", p.x}, {"y", p.y}}; }

using WindowQuery = Result<json> (*)(GtkWindow*);

// A table entry that finds the target window and answers with `query`'s value.
CommandHandler query(const std::shared_ptr<GroupServices>& services, WindowQuery run) {
  // run is only called once the window is found; a failed lookup rejects first.
  return [services, run](CommandRequest& request) {
    auto window = arg_window(services->shell, request);
    if (!window) return request.responder.reject(window.error());
    answer(request, run(window.value().window));
  };
}

// A table entry that needs no window.
CommandHandler global(Result<json> (*run)(const CommandRequest&)) {
  // The request is passed through so that global entries can read their own arguments, as
  // monitor_from_point does.
  return [run](CommandRequest& request) { answer(request, run(request)); };
}

// A table entry that changes the target window with one boolean argument.
CommandHandler flag_setter(const std::shared_ptr<GroupServices>& services, const char* key,
                           void (*apply)(GtkWindow*, bool)) {
  // key is captured as a raw pointer, so it must outlive the handler; the table passes string
  // literals.
  return [services, key, apply](CommandRequest& request) {
    auto window = arg_window(services->shell, request);
    if (!window) return request.responder.reject(window.error());
    // The window is resolved before the flag is read, so an unknown window is reported ahead of a
    // missing or non-boolean flag.
    auto value = arg_bool(request.args, key, request.name);
    if (!value) return request.responder.reject(value.error());
    apply(window.value().window, value.value());
    answer(request, json());
  };
}

// A table entry that changes the target window without arguments.
CommandHandler action(const std::shared_ptr<GroupServices>& services, void (*apply)(GtkWindow*)) {
  return [services, apply](CommandRequest& request) {
    auto window = arg_window(services->shell, request);
    if (!window) return request.responder.reject(window.error());
    apply(window.value().window);
    answer(request, json());
  };
}

Result<json> position_result(const Result<wq::Point>& p) {
  // The query's failure text passes through unchanged, for example the X11-only message for
  // positions on other display servers.
  if (!p) return Result<json>::failure(p.error());
  return point(p.value());
}

void get_all_windows(GroupServices& services, CommandRequest& request) {
  // Answers with the labels as a JSON array, in the order the shell lists them.
  answer(request, json(services.shell.window_labels()));
}

void set_title(GroupServices& services, CommandRequest& request) {
  auto window = arg_window(services.shell, request);
  if (!window) return request.responder.reject(window.error());
  auto title = arg_string(request.args, "title", request.name);
  if (!title) return request.responder.reject(title.error());
  gtk_window_set_title(window.value().window, title.value()->c_str());
  answer(request, json());
}

// Sizes a page sets are logical pixels, as the window was created with.
void set_size(GroupServices& services, CommandRequest& request) {
  auto window = arg_window(services.shell, request);
  if (!window) return request.responder.reject(window.error());
  // Both sides are checked against 1..65535 before anything changes, so a bad height leaves the
  // window untouched. The range also keeps the later casts to int exact.
  auto width = arg_integer(request.args, "width", request.name, 1, 65535);
  if (!width) return request.responder.reject(width.error());
  auto height = arg_integer(request.args, "height", request.name, 1, 65535);
  if (!height) return request.responder.reject(height.error());
  gtk_window_set_default_size(window.value().window, static_cast<int>(width.value()), static_cast<int>(height.value()));
  answer(request, json());
}

void set_cursor_icon(GroupServices& services, CommandRequest& request) {
  auto window = arg_window(services.shell, request);
  if (!window) return request.responder.reject(window.error());
  auto name = arg_string(request.args, "icon", request.name);
  if (!name) return request.responder.reject(name.error());
  // The cursor is set on the window widget by name, so it shows wherever no child sets a cursor of
  // its own.
  gtk_widget_set_cursor_from_name(GTK_WIDGET(window.value().window), name.value()->c_str());
  answer(request, json());
}

void toggle_maximize(GtkWindow* window) {
  if (!gtk_window_get_resizable(window)) return;  // a fixed-size window cannot be maximized
  // The check in window_query also accepts the X11 maximize atoms, so a window maximized that way
  // is unmaximized rather than maximized again.
  if (wq::is_maximized(window))
    gtk_window_unmaximize(window);
  else
    gtk_window_maximize(window);
}

// Shared reasons reused by several placement and taskbar entries below.
const char* kPlacement = "window placement belongs to the window manager";
const char* kTaskbar = "the desktop offers no such hint to GTK 4 applications";

}  // namespace

std::unique_ptr<TableCommandGroup> make_window_group(const std::shared_ptr<GroupServices>& services) {
  // The table is a std::map, so each name appears once; a repeated name in this list would keep
  // only its first entry. "show", "unminimize" and "set_focus" all present the window, and
  // "toggle_maximize" and "internal_toggle_maximize" share one function.
  return std::make_unique<TableCommandGroup>(
      "window",
      CommandTable{
          {"get_all_windows", with(services, get_all_windows)},
          {"scale_factor", query(services, [](GtkWindow* w) -> Result<json> { return json(wq::scale_factor(w)); })},
          {"inner_position", query(services, [](GtkWindow* w) { return position_result(wq::inner_position(w)); })},
          {"outer_position", query(services, [](GtkWindow* w) { return position_result(wq::outer_position(w)); })},
          {"inner_size", query(services, [](GtkWindow* w) -> Result<json> { return wq::inner_size(w); })},
          {"outer_size", query(services, [](GtkWindow* w) -> Result<json> { return wq::outer_size(w); })},
          {"is_fullscreen",
           query(services, [](GtkWindow* w) -> Result<json> { return json(gtk_window_is_fullscreen(w) != 0); })},
          {"is_minimized", query(services, [](GtkWindow* w) -> Result<json> { return json(wq::is_minimized(w)); })},
          {"is_maximized", query(services, [](GtkWindow* w) -> Result<json> { return json(wq::is_maximized(w)); })},
          {"is_focused",
           query(services, [](GtkWindow* w) -> Result<json> { return json(gtk_window_is_active(w) != 0); })},
          {"is_decorated",
           query(services, [](GtkWindow* w) -> Result<json> { return json(gtk_window_get_decorated(w) != 0); })},
          {"is_resizable",
           query(services, [](GtkWindow* w) -> Result<json> { return json(gtk_window_get_resizable(w) != 0); })},
          // GTK 4 maximizes any resizable window and lets every window be minimized.
          {"is_maximizable",
           query(services, [](GtkWindow* w) -> Result<json> { return json(gtk_window_get_resizable(w) != 0); })},
          {"is_minimizable", query(services, [](GtkWindow*) -> Result<json> { return json(true); })},
          {"is_closable",
           query(services, [](GtkWindow* w) -> Result<json> { return json(gtk_window_get_deletable(w) != 0); })},
          {"is_visible",
           query(services,
                 [](GtkWindow* w) -> Result<json> { return json(gtk_widget_get_visible(GTK_WIDGET(w)) != 0); })},
          {"is_enabled",
           query(services,
                 [](GtkWindow* w) -> Result<json> { return json(gtk_widget_get_sensitive(GTK_WIDGET(w)) != 0); })},
          {"is_always_on_top", query(services,
                                     [](GtkWindow* w) -> Result<json> {
                                       // Off X11 this becomes a rejection. On X11 the answer is
                                       // whether _NET_WM_STATE_ABOVE is set.
                                       auto above = wq::is_always_on_top(w);
                                       if (!above) return Result<json>::failure(above.error());
                                       return json(above.value());
                                     })},
          {"title", query(services,
                          [](GtkWindow* w) -> Result<json> {
                            const char* title = gtk_window_get_title(w);
                            // A window without a title answers an empty string rather than null.
                            return json(title ? title : "");
                          })},
          {"current_monitor", query(services, [](GtkWindow* w) -> Result<json> { return wq::current_monitor(w); })},
          {"primary_monitor", global([](const CommandRequest&) { return wq::primary_monitor(); })},
          {"monitor_from_point", global([](const CommandRequest& r) -> Result<json> {
             // Each coordinate is bounded to 32 bits so the casts to int below keep its value. The
             // point is compared against each monitor's scaled geometry.
             auto x = arg_integer(r.args, "x", r.name, INT32_MIN, INT32_MAX);
             if (!x) return Result<json>::failure(x.error());
             auto y = arg_integer(r.args, "y", r.name, INT32_MIN, INT32_MAX);
             if (!y) return Result<json>::failure(y.error());
             // A point that lies on no monitor answers JSON null.
             return wq::monitor_at(static_cast<int>(x.value()), static_cast<int>(y.value()));
           })},
          {"available_monitors", global([](const CommandRequest&) -> Result<json> { return wq::all_monitors(); })},
          {"cursor_position", global([](const CommandRequest&) { return position_result(wq::cursor_position()); })},
          {"theme", global([](const CommandRequest&) -> Result<json> { return json(wq::theme()); })},
          {"activity_name", unsupported("there are no activities on a desktop")},
          {"scene_identifier", unsupported("there are no scenes on a desktop")},
          {"internal_toggle_maximize", action(services, toggle_maximize)},
          // Commands that change a window: which pages may call them is for the program's permission set to say.
          {"create", unsupported("pages cannot create windows in this shell")},
          {"close", action(services, gtk_window_close)},
          {"destroy", action(services, gtk_window_destroy)},
          {"show", action(services, gtk_window_present)},
          {"hide", action(services, [](GtkWindow* w) { gtk_widget_set_visible(GTK_WIDGET(w), false); })},
          {"center", unsupported(kPlacement)},
          {"set_position", unsupported(kPlacement)},
          {"set_size", with(services, set_size)},
          {"set_min_size", unsupported("the minimum size is fixed when the window is built")},
          {"set_max_size", unsupported("GTK 4 has no maximum window size")},
          {"set_size_constraints", unsupported("GTK 4 has no maximum window size")},
          {"maximize", action(services, gtk_window_maximize)},
          {"unmaximize", action(services, gtk_window_unmaximize)},
          {"toggle_maximize", action(services, toggle_maximize)},
          {"minimize", action(services, gtk_window_minimize)},
          {"unminimize", action(services, gtk_window_present)},
          {"set_focus", action(services, gtk_window_present)},
          {"set_focusable", unsupported(kTaskbar)},
          {"set_decorations",
           flag_setter(services, "decorations", [](GtkWindow* w, bool on) { gtk_window_set_decorated(w, on); })},
          {"set_shadow", unsupported("GTK 4 draws the shadow with the decorations")},
          {"set_fullscreen",
           flag_setter(services, "fullscreen",
                       [](GtkWindow* w, bool on) { on ? gtk_window_fullscreen(w) : gtk_window_unfullscreen(w); })},
          {"set_simple_fullscreen", unsupported("there is one kind of full screen here")},
          {"set_title", with(services, set_title)},
          {"set_icon", unsupported("windows take their icon from the icon theme by name")},
          {"set_cursor_icon", with(services, set_cursor_icon)},
          {"set_cursor_grab", unsupported("GTK 4 offers no pointer grab")},
          {"set_cursor_visible", unsupported("GTK 4 offers no cursor hiding")},
          {"set_cursor_position", unsupported("GTK 4 cannot move the pointer")},
          {"set_ignore_cursor_events", unsupported("GTK 4 offers no click-through windows")},
          {"start_dragging", unsupported("moving needs the pressed button's event")},
          {"start_resize_dragging", unsupported("resizing needs the pressed button's event")},
          {"set_badge_count", unsupported(kTaskbar)},
          {"set_badge_label", unsupported(kTaskbar)},
          {"set_overlay_icon", unsupported(kTaskbar)},
          {"set_progress_bar", unsupported(kTaskbar)},
          {"set_effects", unsupported("window effects are the compositor's")},
          {"set_resizable",
           flag_setter(services, "resizable", [](GtkWindow* w, bool on) { gtk_window_set_resizable(w, on); })},
          {"set_maximizable", unsupported("GTK 4 maximizes any resizable window")},
          {"set_minimizable", unsupported("GTK 4 lets every window be minimized")},
          {"set_closable",
           flag_setter(services, "closable", [](GtkWindow* w, bool on) { gtk_window_set_deletable(w, on); })},
          {"set_enabled", flag_setter(services, "enabled",
                                      [](GtkWindow* w, bool on) { gtk_widget_set_sensitive(GTK_WIDGET(w), on); })},
          {"set_always_on_top", unsupported(kPlacement)},
          {"set_always_on_bottom", unsupported(kPlacement)},
          {"set_visible_on_all_workspaces", unsupported(kPlacement)},
          {"set_content_protected", unsupported("the display server offers no screen-capture protection")},
          {"set_skip_taskbar", unsupported(kTaskbar)},
          {"request_user_attention", unsupported(kTaskbar)},
          {"set_title_bar_style", unsupported("the title bar is the window manager's")},
          {"set_theme", unsupported("GTK 4 has one theme per application, not per window")},
          {"set_background_color", unsupported("the web view paints the whole window")},
          {"set_size_increments", unsupported("GTK 4 has no size increments")},
      });
}

}  // namespace appshell
