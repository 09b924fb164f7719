/*
 * Holds the shell's built-in command vocabulary as constant arrays, one per group, each command
 * paired with a flag that says whether it belongs to that group's default set. The group table
 * ties each array to the group name used in "plugin:<group>|<command>", in bundle order, and
 * builtin_command_catalogue hands out a read-only view of that table. Command names repeat across
 * groups ("show", "new", "set_icon"), so a command is only identified together with its group, and
 * the same name may carry different default flags in different groups.
 */
#include "appshell/permissions.h"

namespace appshell {
namespace {

// true: in the group's default set.
constexpr CatalogueCommand kPath[] = {
    {"resolve_directory", true}, {"resolve", true}, {"normalize", true}, {"join", true},
    {"dirname", true},           {"extname", true}, {"basename", true},  {"is_absolute", true},
};

// Every event command is in the default set, so the default grant covers listening, unlistening
// and both kinds of emit.
constexpr CatalogueCommand kEvent[] = {
    {"listen", true},
    {"unlisten", true},
    {"emit", true},
    {"emit_to", true},
};

// The entries marked true are the queries and the internal maximize toggle. Every command that
// changes a window is false and needs a grant beyond the default set. For example, "set_icon" is
// false here but true in the menu and tray groups, since each group's flags stand alone.
constexpr CatalogueCommand kWindow[] = {
    // Read-only queries.
    {"get_all_windows", true},
    {"scale_factor", true},
    {"inner_position", true},
    {"outer_position", true},
    {"inner_size", true},
    {"outer_size", true},
    {"is_fullscreen", true},
    {"is_minimized", true},
    {"is_maximized", true},
    {"is_focused", true},
    {"is_decorated", true},
    {"is_resizable", true},
    {"is_maximizable", true},
    {"is_minimizable", true},
    {"is_closable", true},
    {"is_visible", true},
    {"is_enabled", true},
    {"is_always_on_top", true},
    {"title", true},
    {"current_monitor", true},
    {"primary_monitor", true},
    {"monitor_from_point", true},
    {"available_monitors", true},
    {"cursor_position", true},
    {"theme", true},
    {"activity_name", true},
    {"scene_identifier", true},
    // The title-bar double click toggles through this one.
    {"internal_toggle_maximize", true},
    // Commands that change a window.
    {"create", false},
    {"close", false},
    {"destroy", false},
    {"show", false},
    {"hide", false},
    {"center", false},
    {"set_position", false},
    {"set_size", false},
    {"set_min_size", false},
    {"set_max_size", false},
    {"set_size_constraints", false},
    {"maximize", false},
    {"unmaximize", false},
    {"toggle_maximize", false},
    {"minimize", false},
    {"unminimize", false},
    {"set_focus", false},
    {"set_focusable", false},
    {"set_decorations", false},
    {"set_shadow", false},
    {"set_fullscreen", false},
    {"set_simple_fullscreen", false},
    {"set_title", false},
    {"set_icon", false},
    {"set_cursor_icon", false},
    {"set_cursor_grab", false},
    {"set_cursor_visible", false},
    {"set_cursor_position", false},
    {"set_ignore_cursor_events", false},
    {"start_dragging", false},
    {"start_resize_dragging", false},
    {"set_badge_count", false},
    {"set_badge_label", false},
    {"set_overlay_icon", false},
    {"set_progress_bar", false},
    {"set_effects", false},
    {"set_resizable", false},
    {"set_maximizable", false},
    {"set_minimizable", false},
    {"set_closable", false},
    {"set_enabled", false},
    {"set_always_on_top", false},
    {"set_always_on_bottom", false},
    {"set_visible_on_all_workspaces", false},
    {"set_content_protected", false},
    {"set_skip_taskbar", false},
    {"request_user_attention", false},
    {"set_title_bar_style", false},
    {"set_theme", false},
    {"set_background_color", false},
    {"set_size_increments", false},
};

// Only the read-only queries and the internal devtools toggle are default; creating, closing,
// moving, zooming, printing and clearing browsing data are not.
constexpr CatalogueCommand kWebview[] = {
    {"get_all_webviews", true},
    {"webview_position", true},
    {"webview_size", true},
    {"internal_toggle_devtools", true},
    {"create_webview", false},
    {"create_webview_window", false},
    {"webview_close", false},
    {"webview_hide", false},
    {"webview_show", false},
    {"set_webview_position", false},
    {"set_webview_size", false},
    {"set_webview_focus", false},
    {"set_webview_zoom", false},
    {"set_webview_background_color", false},
    {"set_webview_auto_resize", false},
    {"reparent", false},
    {"print", false},
    {"clear_all_browsing_data", false},
};

// "show" and "hide" also appear in the window group with their own flags; the group part of the
// full name keeps "app" and "window" apart.
constexpr CatalogueCommand kApp[] = {
    {"name", true},
    {"version", true},
    {"identifier", true},
    {"shell_version", true},
    {"bundle_type", true},
    {"supports_multiple_windows", true},
    {"register_listener", true},
    {"remove_listener", true},
    {"show", false},
    {"hide", false},
    {"exit", false},
    {"set_app_theme", false},
    {"set_dock_visibility", false},
    {"default_window_icon", false},
    {"fetch_data_store_identifiers", false},
    {"remove_data_store", false},
};

// All five image commands are in the default set.
constexpr CatalogueCommand kImage[] = {
    {"new", true}, {"from_bytes", true}, {"from_path", true}, {"rgba", true}, {"size", true},
};

// The only resources command, and it is in the default set.
constexpr CatalogueCommand kResources[] = {
    {"close", true},
};

// Every menu command is in the default set, the ones that change menus included.
constexpr CatalogueCommand kMenu[] = {
    {"new", true},
    {"create_default", true},
    {"append", true},
    {"prepend", true},
    {"insert", true},
    {"remove", true},
    {"remove_at", true},
    {"items", true},
    {"get", true},
    {"popup", true},
    {"set_as_app_menu", true},
    {"set_as_window_menu", true},
    {"set_as_windows_menu", true},
    {"set_as_help_menu", true},
    {"text", true},
    {"set_text", true},
    {"is_enabled", true},
    {"set_enabled", true},
    {"is_checked", true},
    {"set_checked", true},
    {"set_accelerator", true},
    {"set_icon", true},
};

// Every tray command is flagged for the default set.
constexpr CatalogueCommand kTray[] = {
    {"new", true},
    {"get_by_id", true},
    {"remove_by_id", true},
    {"set_icon", true},
    {"set_icon_as_template", true},
    {"set_menu", true},
    {"set_tooltip", true},
    {"set_title", true},
    {"set_visible", true},
    {"set_temp_dir_path", true},
    {"set_show_menu_on_left_click", true},
    {"set_menu_on_left_click", true},
};

// The order here is the bundle order; each constexpr array converts to the span in CatalogueGroup
// without being copied.
constexpr CatalogueGroup kGroups[] = {
    {"path", kPath},   {"event", kEvent},         {"window", kWindow}, {"webview", kWebview}, {"app", kApp},
    {"image", kImage}, {"resources", kResources}, {"menu", kMenu},     {"tray", kTray},
};

}  // namespace

// The span views static storage, so it stays valid for the whole run and callers never own or free
// it.
std::span<const CatalogueGroup> builtin_command_catalogue() { return kGroups; }

}  // namespace appshell
