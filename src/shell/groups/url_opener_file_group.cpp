#include <gio/gio.h>

#include "appshell/args.h"
#include "appshell/permissions.h"
#include "appshell/url_opener.h"
#include "groups.h"
#include "session_bus.h"

namespace appshell {
namespace {

using nlohmann::json;

Result<std::string> existing_absolute_path(const CommandRequest& request) {
  auto path = arg_string(request.args, "path", request.name);
  if (!path) return Result<std::string>::failure(path.error());
  const std::string& text = *path.value();
  if (!g_path_is_absolute(text.c_str()))
    return Result<std::string>::failure(arg_error_text("path", request.name, "must be an absolute path"));
  if (!g_file_test(text.c_str(), G_FILE_TEST_EXISTS))
    return Result<std::string>::failure("there is no file or folder " + text);
  return text;
}

std::string file_uri(const std::string& path) {
  g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
  g_autofree char* uri = g_file_get_uri(file);
  return uri;
}

// A reveal under way. It holds the services, and with them the shell, until the page's call is answered.
struct Reveal {
  std::shared_ptr<GroupServices> services;
  std::string command;
  Responder responder;
  std::string path;
  std::string item_uri;
  std::string folder_uri;

  // Runs from a GIO callback, outside the bridge's boundary: what the opener throws answers this call alone.
  void open_folder() const {
    try {
      services->shell.open_uri(folder_uri, answer_when_opened(responder));
    } catch (const std::exception& error) {
      responder.reject(command_failed_text(command, error.what()));
    }
  }
};

void on_items_shown(GObject* bus, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  if (reply) return answer(reveal->responder, json());
  // The bus went away while the file manager had the request: the call hears that. Any other failure means no
  // file manager offers to show items.
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED))
    return reveal->responder.reject("cannot reveal " + reveal->path + ": " + error->message);
  reveal->open_folder();
}

void on_session_bus(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  const GObjectPtr<GDBusConnection> bus = finish_session_bus(result);
  if (!bus) return reveal->open_folder();
  const char* uris[] = {reveal->item_uri.c_str(), nullptr};
  GVariant* parameters = g_variant_new("(^ass)", uris, "");
  g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                         nullptr, on_items_shown, reveal.release());
}

// The file manager shows the item selected when it offers that over the session bus; otherwise the
// containing folder opens with the default handler. Both the bus and the file manager answer later: the
// window goes on meanwhile.
void reveal_item(GroupServices& services, CommandRequest& request) {
  auto path = existing_absolute_path(request);
  if (!path) return request.responder.reject(path.error());
  g_autofree char* folder = g_path_get_dirname(path.value().c_str());
  auto reveal = std::make_unique<Reveal>(Reveal{services.shared_from_this(), request.name, request.responder,
                                                path.value(), file_uri(path.value()), file_uri(folder)});
  if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) return reveal->open_folder();
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_session_bus, reveal.release());
}

void open_path(ShellAccess& shell, CommandRequest& request) {
  auto path = existing_absolute_path(request);
  if (!path) return request.responder.reject(path.error());
  shell.open_uri(file_uri(path.value()), answer_when_opened(request.responder));
}

void open(GroupServices& services, CommandRequest& request) { open_path(services.shell, request); }

}  // namespace

std::unique_ptr<TableCommandGroup> make_url_opener_file_group(const std::shared_ptr<GroupServices>& services) {
  return std::make_unique<TableCommandGroup>(std::string(kUrlOpenerGroup),
                                             CommandTable{
                                                 {std::string(kRevealItemCommand), with(services, reveal_item)},
                                                 {std::string(kOpenPathCommand), with(services, open)},
                                             });
}

}  // namespace appshell
