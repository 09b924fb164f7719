/*
 * Serves the test's control requests against the app's window and web view labelled main.
 * handle_harness_request reads the id and op. It either answers at once from GTK and WebKit state,
 * or starts an async WebKit step whose callback answers later with the same id. Every reply is one
 * line with ok and either value or error. report_loads sends a load event each time the main web
 * view finishes a load.
 */
#include "harness_commands.h"

#include <gdk/x11/gdkx.h>

#include <string>

#include "control_channel.h"

namespace {

using nlohmann::json;

constexpr const char* kMainLabel = "main";

// The request's id is echoed back, or null when the request had none, so the test can match each
// reply to its request.
void answer(const json& id, json value) {
  ControlChannel::send({{"id", id}, {"ok", true}, {"value", std::move(value)}});
}

void fail(const json& id, const std::string& error) {
  ControlChannel::send({{"id", id}, {"ok", false}, {"error", error}});
}

// An async step that gave nothing: the error's text, or `fallback` when there is none.
void fail_with(const json& id, GError*& error, const char* fallback) {
  fail(id, error ? error->message : fallback);
  g_clear_error(&error);
}

// One is heap-allocated per evaluation and passed as user data. The callback takes ownership in a
// unique_ptr, so it is freed on every return path.
struct Pending {
  json id;
};

// The body runs as an async function in the page's own world: `return` gives the value, a returned
// promise is awaited, and the result arrives as JSON.
void evaluate(WebKitWebView* view, const json& id, const std::string& body) {
  // No arguments and no cancellable are passed, so the callback always runs, and it is the only
  // owner that frees Pending.
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (!value) return fail_with(pending->id, error, "evaluation failed");
        json parsed = nullptr;
        // An undefined value has no JSON form, so a body without a return answers null. For
        // example, "return 1" comes back as the JSON text "1" and is answered as 1.
        if (!jsc_value_is_undefined(value)) {
          gchar* text = jsc_value_to_json(value, 0);
          if (text) parsed = json::parse(text, nullptr, false);
          g_free(text);
        }
        g_object_unref(value);
        answer(pending->id, parsed.is_discarded() ? json(nullptr) : parsed);
      },
      new Pending{id});
}

json window_state(GtkWindow* window, WebKitWebView* view) {
  int default_width = 0, default_height = 0, min_width = 0, min_height = 0;
  gtk_window_get_default_size(window, &default_width, &default_height);
  // GTK gives -1 for a size request that was never set, so minWidth and minHeight can be -1.
  gtk_widget_get_size_request(GTK_WIDGET(view), &min_width, &min_height);
  json state = {{"title", gtk_window_get_title(window) ? gtk_window_get_title(window) : ""},
                {"maximized", static_cast<bool>(gtk_window_is_maximized(window))},
                {"width", gtk_widget_get_width(GTK_WIDGET(window))},
                {"height", gtk_widget_get_height(GTK_WIDGET(window))},
                {"defaultWidth", default_width},
                {"defaultHeight", default_height},
                {"minWidth", min_width},
                {"minHeight", min_height},
                {"uri", webkit_web_view_get_uri(view) ? webkit_web_view_get_uri(view) : ""},
                {"xid", nullptr}};
  // xid stays null when the window has no surface yet or its surface is not an X11 one.
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (surface && GDK_IS_X11_SURFACE(surface))
    state["xid"] = static_cast<unsigned long>(gdk_x11_surface_get_xid(surface));
  return state;
}

// The window's icon as the display's icon theme resolves it: its name, whether the theme has it, and where the
// theme takes it from at 48 pixels (a file: or resource: URI; a missing icon gives the theme's stand-in).
json icon_state(GtkWindow* window) {
  const char* name = gtk_window_get_icon_name(window);
  if (!name) name = gtk_window_get_default_icon_name();
  // With neither a window icon nor a default icon, every field is null or false, and no theme
  // lookup is made.
  if (!name) return {{"name", nullptr}, {"found", false}, {"uri", nullptr}};
  GtkIconTheme* theme = gtk_icon_theme_get_for_display(gtk_widget_get_display(GTK_WIDGET(window)));
  json state = {{"name", name}, {"found", static_cast<bool>(gtk_icon_theme_has_icon(theme, name))}, {"uri", nullptr}};
  // The lookup returns a paintable even for a missing name, so "found" is taken from
  // gtk_icon_theme_has_icon rather than from this result.
  GtkIconPaintable* icon =
      gtk_icon_theme_lookup_icon(theme, name, nullptr, 48, 1, GTK_TEXT_DIR_NONE, static_cast<GtkIconLookupFlags>(0));
  // gtk_icon_paintable_get_file hands back a reference of its own, which is why the file is
  // unreffed here.
  if (GFile* file = gtk_icon_paintable_get_file(icon)) {
    gchar* uri = g_file_get_uri(file);
    state["uri"] = uri;
    g_free(uri);
    g_object_unref(file);
  }
  g_object_unref(icon);
  return state;
}

void screenshot(WebKitWebView* view, const json& id, const std::string& path) {
  // Carries the request id and target path into the snapshot callback, which owns and frees it.
  struct Shot {
    json id;
    std::string path;
  };
  webkit_web_view_get_snapshot(
      view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Shot> shot(static_cast<Shot*>(data));
        GError* error = nullptr;
        GdkTexture* texture = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (!texture) return fail_with(shot->id, error, "snapshot failed");
        // The path is used as given, so a relative one is resolved against the harness's working
        // directory.
        const bool saved = gdk_texture_save_to_png(texture, shot->path.c_str());
        g_object_unref(texture);
        if (saved)
          answer(shot->id, shot->path);
        else
          fail(shot->id, "cannot write " + shot->path);
      },
      new Shot{id, path});
}

// The notice strip that the window lays over its web view: its text, and whether it shows now.
json notice_state(WebKitWebView* view) {
  // These defaults are the reply when the view has no parent or no revealer sits beside it.
  json state = {{"text", ""}, {"shown", false}};
  GtkWidget* layer = gtk_widget_get_parent(GTK_WIDGET(view));
  GtkWidget* child = layer ? gtk_widget_get_first_child(layer) : nullptr;
  // This walks the view's siblings under their shared parent. If there are several revealers, the
  // last one's state wins.
  for (; child; child = gtk_widget_get_next_sibling(child)) {
    if (!GTK_IS_REVEALER(child)) continue;
    GtkWidget* label = gtk_revealer_get_child(GTK_REVEALER(child));
    if (label && GTK_IS_LABEL(label)) state["text"] = gtk_label_get_text(GTK_LABEL(label));
    state["shown"] = static_cast<bool>(gtk_revealer_get_reveal_child(GTK_REVEALER(child)));
  }
  return state;
}

}  // namespace

void handle_harness_request(appshell::App& app, const json& request) {
  // A missing op reads as "" and ends in the unknown-op failure.
  const json id = request.value("id", json(nullptr));
  const std::string op = request.value("op", "");
  GtkWindow* window = app.window(kMainLabel);
  WebKitWebView* view = app.webview(kMainLabel);
  // This check comes before every op, ping included, so a ping also confirms the main window still
  // exists.
  if (!window || !view) return fail(id, "harness: the main window is gone");
  // eval and screenshot reply later from their callbacks; the other ops reply before returning.
  if (op == "eval") return evaluate(view, id, request.value("body", ""));
  if (op == "window") return answer(id, window_state(window, view));
  if (op == "icon") return answer(id, icon_state(window));
  if (op == "ping") return answer(id, true);
  if (op == "screenshot") return screenshot(view, id, request.value("path", ""));
  if (op == "notice") return answer(id, notice_state(view));
  if (op == "close") {
    // The reply is written before the close request, while the window and channel are still in
    // place.
    answer(id, true);
    gtk_window_close(window);
    return;
  }
  fail(id, "harness: unknown op \"" + op + "\"");
}

void report_loads(appshell::App& app) {
  // The handler takes no user data and is never disconnected, so it reports for as long as the
  // main view lives.
  g_signal_connect(app.webview(kMainLabel), "load-changed",
                   G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent e, gpointer) {
                     // Only the finished stage is reported; the earlier load stages send nothing.
                     if (e != WEBKIT_LOAD_FINISHED) return;
                     const char* uri = webkit_web_view_get_uri(view);
                     // "at": the monotonic clock in µs, so a benchmark times the load without its own polling delay.
                     ControlChannel::event("load", {{"uri", uri ? uri : ""}, {"at", g_get_monotonic_time()}});
                   }),
                   nullptr);
}
