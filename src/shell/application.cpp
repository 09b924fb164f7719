#include "appshell/application.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "appshell/bridge_handler.h"
#include "appshell/downloads.h"
#include "appshell/file_scheme.h"
#include "appshell/gobject_ptr.h"
#include "appshell/notice.h"
#include "appshell/permissions.h"
#include "appshell/process_end.h"
#include "appshell/profile.h"
#include "appshell/window_builder.h"
#include "appshell/window_input.h"

namespace appshell {

struct App::Web {
  GObjectPtr<WebKitWebContext> context;
  GObjectPtr<WebKitNetworkSession> session;
};

struct App::Window {
  GtkWindow* window;
  WebKitWebView* webview;
};

namespace {

std::string start_address(const std::string& app_path) {
  // "index.html" is the start page, which the origin's root serves.
  if (app_path.empty() || app_path == "index.html") return std::string(kAppOrigin) + "/";
  return std::string(kAppOrigin) + (app_path.front() == '/' ? "" : "/") + app_path;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  const auto& on_navigation = *static_cast<const NavigationHook*>(data);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // An address the hook cannot be asked about is never let in.
  const auto target = parse_url(uri ? uri : "");
  if (target && on_navigation(*target))
    webkit_policy_decision_use(decision);
  else
    webkit_policy_decision_ignore(decision);
  return TRUE;
}

void free_navigation_hook(gpointer data, GClosure*) { delete static_cast<NavigationHook*>(data); }

void add_script(WebKitUserContentManager* manager, const std::string& source, ScriptFrames frames) {
  g_autoptr(WebKitUserScript) script =
      webkit_user_script_new(source.c_str(),
                             frames == ScriptFrames::MainFrameOnly ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                                                                   : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
}

void paint_background(GtkWindow* window, const std::string& label, Rgba color) {
  const std::string css_class = "appshell-window-" + std::to_string(std::hash<std::string>{}(label));
  char css[160];
  std::snprintf(css, sizeof css, "window.%s { background-color: rgba(%u, %u, %u, %.3f); }", css_class.c_str(),
                color.red, color.green, color.blue, color.alpha / 255.0);
  g_autoptr(GtkCssProvider) provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1);
  gtk_style_context_add_provider_for_display(gtk_widget_get_display(GTK_WIDGET(window)), GTK_STYLE_PROVIDER(provider),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_widget_add_css_class(GTK_WIDGET(window), css_class.c_str());
}

WebKitSettings* web_settings() {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  return settings;
}

// The engine's process-wide objects, made once at start and shared by every web view. The network session keeps the
// pages' data in the profile folder, its cache below it, and saves downloads safely; the web context serves the
// embedded files under the application's own scheme.
Result<std::unique_ptr<App::Web>> make_web_engine(const AppContext& context) {
  using R = Result<std::unique_ptr<App::Web>>;
  auto profile = prepare_profile_dir(g_get_user_data_dir(), context.config.identifier);
  if (!profile) return R::failure(profile.error());
  const std::string cache = profile.value() + "/cache";
  auto web = std::make_unique<App::Web>();
  web->session =
      GObjectPtr<WebKitNetworkSession>::adopt(webkit_network_session_new(profile.value().c_str(), cache.c_str()));
  save_downloads_safely(web->session.get(), context.download_texts);
  web->context = GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new());
  register_file_scheme(web->context.get(), context.files->table);
  return R(std::move(web));
}

}  // namespace

App::App(AppContext context, std::string invoke_key, std::string bridge_script, CommandDispatcher dispatcher)
    : context_(std::move(context)), invoke_key_(std::move(invoke_key)), bridge_script_(std::move(bridge_script)) {
  const auto permissions = context_.permissions;
  routes_.needs_check = [permissions](std::string_view name, const CommandOrigin& origin) {
    return !permissions || needs_permission_check(*permissions, name, origin);
  };
  routes_.permitted = [permissions](std::string_view name, const CommandOrigin& origin) {
    return permissions && permits(*permissions, name, origin);
  };
  routes_.dispatcher = dispatcher;
}

App::~App() = default;

GtkWindow* App::window(std::string_view label) const {
  const auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second->window;
}

WebKitWebView* App::webview(std::string_view label) const {
  const auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second->webview;
}

std::vector<std::string> App::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& [label, record] : windows_) labels.push_back(label);
  return labels;
}

void App::route(CommandRequest request) const { route_command(routes_, std::move(request)); }

Result<GtkWindow*> App::create_window(WindowSpec spec) {
  using R = Result<GtkWindow*>;
  if (spec.label.empty() || windows_.count(spec.label))
    return R::failure("window label \"" + spec.label + "\" is taken or empty");

  g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
  add_script(content, bridge_script_, ScriptFrames::MainFrameOnly);
  for (const auto& group : groups_)
    if (auto script = group->page_script(); !script.empty()) add_script(content, script, ScriptFrames::MainFrameOnly);
  for (const auto& s : spec.init_scripts) add_script(content, s.source, s.frames);

  g_autoptr(WebKitSettings) settings = web_settings();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_->context.get(), "network-session",
                                            web_->session.get(), "user-content-manager", content, "settings", settings,
                                            nullptr));

  const GdkRGBA background{spec.background.red / 255.f, spec.background.green / 255.f, spec.background.blue / 255.f,
                           spec.background.alpha / 255.f};
  webkit_web_view_set_background_color(view, &background);
  gtk_widget_set_size_request(GTK_WIDGET(view), static_cast<int>(spec.min_width), static_cast<int>(spec.min_height));

  GtkWindow* window = GTK_WINDOW(gtk_window_new());
  gtk_window_set_title(window, spec.title.c_str());
  gtk_window_set_default_size(window, static_cast<int>(spec.width), static_cast<int>(spec.height));
  gtk_window_set_child(window, with_notice_layer(view));
  paint_background(window, spec.label, spec.background);
  if (spec.maximized) gtk_window_maximize(window);

  // Every hook on the view and its window. Each handler's data lives as long as the handler. The view can outlive
  // its window and record (whatever holds a reference keeps it navigating), so the navigation hook belongs to its
  // signal connection and goes with it; the destroy handler needs only the application, which outlives every window.
  attach_bridge(content,
                {invoke_key_, spec.label, spec.label, [this](CommandRequest request) { route(std::move(request)); }});
  block_pinch_zoom(GTK_WIDGET(view));
  take_file_drops(window);
  if (spec.on_navigation)
    g_signal_connect_data(view, "decide-policy", G_CALLBACK(on_decide_policy),
                          new NavigationHook(std::move(spec.on_navigation)), free_navigation_hook, GConnectFlags{});
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), this);
  windows_.emplace(spec.label, std::make_unique<Window>(Window{window, view}));

  webkit_web_view_load_uri(view, start_address(spec.app_path).c_str());
  gtk_window_present(window);
  return window;
}

void App::on_window_destroy(GtkWidget* window, gpointer app) {
  static_cast<App*>(app)->window_destroyed(GTK_WINDOW(window));
}

void App::window_destroyed(GtkWindow* window) {
  std::erase_if(windows_, [window](const auto& entry) { return entry.second->window == window; });
  if (windows_.empty() && loop_) g_main_loop_quit(loop_);
}

AppBuilder::AppBuilder()
    : invoke_key_(draw_invoke_key()), bridge_script_(invoke_key_ ? render_bridge_script(invoke_key_.value()) : "") {}

AppBuilder& AppBuilder::command_group(std::unique_ptr<CommandGroup> group) {
  std::erase_if(added_groups_, [&](const auto& added) { return added->name() == group->name(); });
  added_groups_.push_back(std::move(group));
  return *this;
}

AppBuilder& AppBuilder::command_dispatcher(CommandDispatcher dispatcher) {
  dispatcher_ = dispatcher;
  return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
  setup_ = hook;
  return *this;
}

AppBuilder& AppBuilder::builtin_groups(GroupFactory factory) {
  builtin_groups_ = factory;
  return *this;
}

StartFailure AppBuilder::run(AppContext context) {
  const auto build_failure = [](std::string message) {
    return StartFailure{StartFailure::Stage::Build, std::move(message)};
  };
  if (!invoke_key_) return build_failure(invoke_key_.error());
  // Before GTK starts: the display takes the program name as the window's class (WM_CLASS on X11, the application
  // id on Wayland), by which the desktop matches the window to the program's desktop entry.
  g_set_prgname(context.config.identifier.c_str());
  g_set_application_name(context.config.product_name.c_str());
  if (!gtk_init_check()) return build_failure("the window system cannot be opened (no display)");
  if (!context.files) return build_failure("the application context carries no embedded file table");
  // GTK 4 takes window icons from the icon theme, by name: the icon is named after the identifier. The theme finds
  // it where the program is installed and among the program's compiled-in resources, so also when uninstalled.
  gtk_icon_theme_add_resource_path(gtk_icon_theme_get_for_display(gdk_display_get_default()),
                                   icon_resource_path(context.config.identifier).c_str());
  gtk_window_set_default_icon_name(context.config.identifier.c_str());

  auto web = make_web_engine(context);
  if (!web) return build_failure(web.error());

  // Lives for the rest of the process: workers of its command groups may still be running when the loop ends.
  auto* app = new App(std::move(context), invoke_key_.value(), bridge_script_, dispatcher_);
  app->web_ = std::move(web.value());

  if (builtin_groups_) app->groups_ = builtin_groups_(*app);
  for (auto& group : added_groups_) app->groups_.push_back(std::move(group));
  for (const auto& group : app->groups_) {
    if (auto set_up = group->set_up(*app); !set_up)
      return build_failure("command group " + std::string(group->name()) + ": " + set_up.error());
    app->routes_.groups.push_back(group.get());
  }

  app->loop_ = g_main_loop_new(nullptr, FALSE);
  // The first thing the loop does; it cannot stop before, since only the hook makes the windows whose end stops it.
  struct Ready {
    App* app;
    SetupHook hook;
    std::optional<StartFailure> failure;
  } ready{app, setup_, std::nullopt};
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto& ready = *static_cast<Ready*>(data);
        if (ready.hook)
          if (auto done = ready.hook(*ready.app); !done)
            ready.failure =
                StartFailure{StartFailure::Stage::Setup, "appshell: the setup hook failed: " + done.error()};
        if (ready.failure || ready.app->windows_.empty()) g_main_loop_quit(ready.app->loop_);
        return G_SOURCE_REMOVE;
      },
      &ready);
  g_main_loop_run(app->loop_);
  if (ready.failure) return std::move(*ready.failure);
  end_process(EXIT_SUCCESS);
}

}  // namespace appshell
