#include <gtk/gtk.h>

#include "appshell/args.h"
#include "groups.h"

namespace appshell {
namespace {

using nlohmann::json;

// What pages get as the shell's version beside the app's own: the shell is built and versioned with the project,
// so this is the project's version.
constexpr std::string_view kShellVersion = APPSHELL_VERSION;

void name(GroupServices& services, CommandRequest& request) { answer(request, json(services.shell.package().name)); }
void version(GroupServices& services, CommandRequest& request) {
  answer(request, json(services.shell.package().version));
}
void identifier(GroupServices& services, CommandRequest& request) {
  answer(request, json(services.shell.package().identifier));
}
void shell_version(GroupServices&, CommandRequest& request) { answer(request, json(kShellVersion)); }
// The program runs as a plain executable here, not from an installer package, so there is no bundle type.
void bundle_type(GroupServices&, CommandRequest& request) { answer(request, json()); }
void supports_multiple_windows(GroupServices&, CommandRequest& request) { answer(request, json(true)); }

// Application listeners are event listeners under an "app:" name. No desktop platform event feeds them
// (the back button is a phone's); they are kept and removed faithfully.
void register_listener(GroupServices& services, CommandRequest& request) { listen_under(services, request, "app:"); }
void remove_listener(GroupServices& services, CommandRequest& request) { unlisten_under(services, request, "app:"); }

void for_each_window(ShellAccess& shell, void (*action)(GtkWindow*)) {
  for (const std::string& label : shell.window_labels())
    if (GtkWindow* window = shell.window(label)) action(window);
}

void show(GroupServices& services, CommandRequest& request) {
  for_each_window(services.shell, gtk_window_present);
  answer(request, json());
}

void hide(GroupServices& services, CommandRequest& request) {
  for_each_window(services.shell, [](GtkWindow* window) { gtk_widget_set_visible(GTK_WIDGET(window), false); });
  answer(request, json());
}

// The shell ends the process, with status 0, once its last window is gone.
void exit_app(GroupServices& services, CommandRequest& request) {
  answer(request, json());
  close_all_windows(services.shell);
}

void set_app_theme(GroupServices&, CommandRequest& request) {
  auto theme = arg_optional_string(request.args, "theme", request.name);
  if (!theme) return request.responder.reject(theme.error());
  const std::string* value = theme.value();
  if (value && *value != "light" && *value != "dark")
    return request.responder.reject(arg_error_text("theme", request.name, "expected \"light\", \"dark\" or null"));
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", value && *value == "dark", nullptr);
  answer(request, json());
}

}  // namespace

std::unique_ptr<TableCommandGroup> make_app_group(const std::shared_ptr<GroupServices>& services) {
  return std::make_unique<TableCommandGroup>(
      "app", CommandTable{
                 {"name", with(services, name)},
                 {"version", with(services, version)},
                 {"identifier", with(services, identifier)},
                 {"shell_version", with(services, shell_version)},
                 {"bundle_type", with(services, bundle_type)},
                 {"supports_multiple_windows", with(services, supports_multiple_windows)},
                 {"register_listener", with(services, register_listener)},
                 {"remove_listener", with(services, remove_listener)},
                 {"show", with(services, show)},
                 {"hide", with(services, hide)},
                 {"exit", with(services, exit_app)},
                 {"set_app_theme", with(services, set_app_theme)},
                 {"set_dock_visibility", unsupported("there is no dock")},
                 {"default_window_icon", unsupported("windows take their icon from the icon theme by name")},
                 {"fetch_data_store_identifiers", unsupported("the web view has one data store per profile folder")},
                 {"remove_data_store", unsupported("the web view has one data store per profile folder")},
             });
}

}  // namespace appshell
