/*
 * Builds the "webview" command table on GTK 4 and WebKitGTK. Most entries go through on_webview.
 * It resolves the target web view from the optional "label" argument, or else the calling page's
 * own view, runs one action on it, and answers with the action's Result. Entries that need the
 * shell itself use with(services, …). Commands the shell cannot carry out are rejected through
 * unsupported with a reason. Clearing browsing data is the one command answered later, from a
 * WebKit callback.
 */
#include <webkit/webkit.h>

#include "appshell/args.h"
#include "group_args.h"
#include "groups.h"

namespace appshell {
namespace {

using nlohmann::json;

// The web view named by the optional "label" argument, else the caller's own.
Result<WebviewHandle> target_webview(ShellAccess& shell, const CommandRequest& request) {
  // A label argument that cannot be read fails the lookup. When the label is absent, the caller's
  // own web view label is used.
  auto label = arg_optional_string(request.args, "label", request.name);
  if (!label) return Result<WebviewHandle>::failure(label.error());
  const std::string& wanted = label.value() ? *label.value() : request.origin.webview_label;
  // The first handle with the matching label and a non-null view wins. A matching handle without a
  // view is skipped.
  for (WebviewHandle& view : shell.webviews())
    if (view.label == wanted && view.view) return view;
  return Result<WebviewHandle>::failure("no web view with label '" + wanted + "'");
}

using WebviewAction = Result<json> (*)(WebKitWebView* view, const CommandRequest& request);

CommandHandler on_webview(const std::shared_ptr<GroupServices>& services, WebviewAction run) {
  // The services pointer is captured by value, so each handler keeps the services alive for as
  // long as the table holds it.
  return [services, run](CommandRequest& request) {
    auto view = target_webview(services->shell, request);
    if (!view) return request.responder.reject(view.error());
    answer(request, run(view.value().view, request));
  };
}

GtkWidget* widget(WebKitWebView* view) { return GTK_WIDGET(view); }

// Physical pixels, relative to the window's top-left corner.
Result<json> position(WebKitWebView* view, const CommandRequest&) {
  // If the view has no root, or the point cannot be mapped, the position falls back to 0,0.
  GtkWidget* window = GTK_WIDGET(gtk_widget_get_root(widget(view)));
  graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0), at = origin;
  if (!window || !gtk_widget_compute_point(widget(view), window, &origin, &at)) at = origin;
  const int scale = gtk_widget_get_scale_factor(widget(view));
  // Logical coordinates are scaled and then truncated: 10.6 at scale 2 gives 21.
  return json{{"x", static_cast<int>(at.x * scale)}, {"y", static_cast<int>(at.y * scale)}};
}

Result<json> size(WebKitWebView* view, const CommandRequest&) {
  // Width and height are logical pixels times the integer scale, so a 400x300 view at scale 2
  // answers 800x600.
  const int scale = gtk_widget_get_scale_factor(widget(view));
  return json{{"width", gtk_widget_get_width(widget(view)) * scale},
              {"height", gtk_widget_get_height(widget(view)) * scale}};
}

Result<json> toggle_devtools(WebKitWebView* view, const CommandRequest&) {
  // The inspector is only offered when developer extras are enabled in the view's settings.
  if (!webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(view)))
    return Result<json>::failure("the developer tools are turned off for this web view");
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
  // An inspector that already has its own web view is treated as open and closed. Otherwise it is
  // shown.
  if (webkit_web_inspector_get_web_view(inspector))
    webkit_web_inspector_close(inspector);
  else
    webkit_web_inspector_show(inspector);
  return json();
}

void get_all_webviews(GroupServices& services, CommandRequest& request) {
  // The list starts as an empty array, so a shell without web views answers [] rather than null.
  json list = json::array();
  for (const WebviewHandle& view : services.shell.webviews())
    list.push_back({{"label", view.label}, {"window_label", view.window_label}});
  answer(request, list);
}

Result<json> hide(WebKitWebView* view, const CommandRequest&) {
  gtk_widget_set_visible(widget(view), false);
  return json();
}

Result<json> show(WebKitWebView* view, const CommandRequest&) {
  gtk_widget_set_visible(widget(view), true);
  return json();
}

Result<json> set_zoom(WebKitWebView* view, const CommandRequest& request) {
  auto zoom = arg_number(request.args, "value", request.name);
  if (!zoom) return Result<json>::failure(zoom.error());
  // The negated comparison rejects zero, negative values and NaN alike.
  if (!(zoom.value() > 0)) return Result<json>::failure(arg_error_text("value", request.name, "must be above 0"));
  webkit_web_view_set_zoom_level(view, zoom.value());
  return json();
}

Result<json> set_background_color(WebKitWebView* view, const CommandRequest& request) {
  auto color = arg_member(request.args, "color", request.name, json::value_t::array);
  if (!color) return Result<json>::failure(color.error());
  const json& rgba = *color.value();
  // Channel i is read as an unsigned integer clamped to 255. A missing entry, or any value that is
  // not an unsigned integer (negative, fractional, text), takes the fallback.
  auto channel = [&](std::size_t i, int fallback) {
    if (i >= rgba.size() || !rgba[i].is_number_unsigned()) return fallback;
    return static_cast<int>(std::min<std::uint64_t>(rgba[i].get<std::uint64_t>(), 255));
  };
  // Only arrays of three or four entries pass. With three, alpha comes from the fallback of 255.
  if (rgba.size() < 3 || rgba.size() > 4)
    return Result<json>::failure(arg_error_text("color", request.name, "expected [r, g, b] or [r, g, b, a]"));
  // Each channel is divided by 255: [255, 128, 0] becomes 1.0, about 0.502 and 0.0, with alpha
  // 1.0.
  GdkRGBA value{channel(0, 0) / 255.f, channel(1, 0) / 255.f, channel(2, 0) / 255.f, channel(3, 255) / 255.f};
  webkit_web_view_set_background_color(view, &value);
  return json();
}

void clear_browsing_data(GroupServices& services, CommandRequest& request) {
  auto view = target_webview(services.shell, request);
  if (!view) return request.responder.reject(view.error());
  WebKitWebsiteDataManager* data =
      webkit_network_session_get_website_data_manager(webkit_web_view_get_network_session(view.value().view));
  // The responder is copied to the heap because the clear finishes after this handler returns. The
  // callback takes ownership and frees it.
  auto* pending = new Responder(request.responder);
  // WEBKIT_WEBSITE_DATA_ALL with a timespan of 0 clears every kind of data, whatever its age.
  webkit_website_data_manager_clear(
      data, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer user) {
        std::unique_ptr<Responder> responder(static_cast<Responder*>(user));
        g_autoptr(GError) error = nullptr;
        if (webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error))
          return answer(*responder, json());
        // On failure GIO sets error, so its message is available for the rejection.
        responder->reject(std::string("clearing the browsing data failed: ") + error->message);
      },
      pending);
}

// Shared reason for the commands that would move, resize or auto-size a web view within its
// window.
const char* kFillsWindow = "a web view always fills its window here";

}  // namespace

std::unique_ptr<TableCommandGroup> make_webview_group(const std::shared_ptr<GroupServices>& services) {
  return std::make_unique<TableCommandGroup>(
      "webview", CommandTable{
                     {"get_all_webviews", with(services, get_all_webviews)},
                     {"webview_position", on_webview(services, position)},
                     {"webview_size", on_webview(services, size)},
                     {"internal_toggle_devtools", on_webview(services, toggle_devtools)},
                     // This shell makes no web view or window for a page, whatever a program grants.
                     {"create_webview", unsupported("pages cannot create web views in this shell")},
                     {"create_webview_window", unsupported("pages cannot create windows in this shell")},
                     {"webview_close", unsupported("a web view closes with its window")},
                     {"webview_hide", on_webview(services, hide)},
                     {"webview_show", on_webview(services, show)},
                     {"set_webview_position", unsupported(kFillsWindow)},
                     {"set_webview_size", unsupported(kFillsWindow)},
                     {"set_webview_focus", on_webview(services,
                                                      [](WebKitWebView* v, const CommandRequest&) -> Result<json> {
                                                        // The result of the focus request is ignored; the
                                                        // call resolves with null either way.
                                                        gtk_widget_grab_focus(GTK_WIDGET(v));
                                                        return json();
                                                      })},
                     {"set_webview_zoom", on_webview(services, set_zoom)},
                     {"set_webview_background_color", on_webview(services, set_background_color)},
                     {"set_webview_auto_resize", unsupported(kFillsWindow)},
                     {"reparent", unsupported("a web view stays in the window it was made for")},
                     {"print", on_webview(services,
                                          [](WebKitWebView* v, const CommandRequest&) -> Result<json> {
                                            // g_autoptr drops this reference when the lambda
                                            // returns. The dialog is parented to the view's root
                                            // window.
                                            g_autoptr(WebKitPrintOperation) operation = webkit_print_operation_new(v);
                                            webkit_print_operation_run_dialog(
                                                operation, GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(v))));
                                            return json();
                                          })},
                     {"clear_all_browsing_data", with(services, clear_browsing_data)},
                 });
}

}  // namespace appshell
