#include <gio/gio.h>

#include "appshell/args.h"
#include "appshell/permissions.h"
#include "groups.h"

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
  GFile* file = g_file_new_for_path(path.c_str());
  char* uri = g_file_get_uri(file);
  std::string out = uri;
  g_free(uri);
  g_object_unref(file);
  return out;
}

void open_through_shell(ShellAccess& shell, const Responder& responder, const std::string& uri) {
  auto opened = shell.open_uri(uri);
  if (!opened) return responder.reject(opened.error());
  answer(responder, json());
}

// The file manager shows the item selected when it offers that over the session bus; otherwise the
// containing folder opens with the default handler.
void reveal_item(ShellAccess& shell, CommandRequest& request) {
  auto path = existing_absolute_path(request);
  if (!path) return request.responder.reject(path.error());
  GDBusConnection* bus =
      g_getenv("DBUS_SESSION_BUS_ADDRESS") ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr) : nullptr;
  if (!bus) {
    char* folder = g_path_get_dirname(path.value().c_str());
    std::string uri = file_uri(folder);
    g_free(folder);
    return open_through_shell(shell, request.responder, uri);
  }
  const char* uris[] = {nullptr, nullptr};
  std::string uri = file_uri(path.value());
  uris[0] = uri.c_str();
  struct Pending {
    ShellAccess& shell;
    Responder responder;
    std::string folder_uri;
  };
  char* folder = g_path_get_dirname(path.value().c_str());
  auto* pending = new Pending{shell, request.responder, file_uri(folder)};
  g_free(folder);
  g_dbus_connection_call(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems",
      g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        if (!reply) return open_through_shell(pending->shell, pending->responder, pending->folder_uri);
        g_variant_unref(reply);
        answer(pending->responder, json());
      },
      pending);
  g_object_unref(bus);
}

void open_path(ShellAccess& shell, CommandRequest& request) {
  auto path = existing_absolute_path(request);
  if (!path) return request.responder.reject(path.error());
  open_through_shell(shell, request.responder, file_uri(path.value()));
}

void reveal(GroupServices& services, CommandRequest& request) { reveal_item(services.shell, request); }
void open(GroupServices& services, CommandRequest& request) { open_path(services.shell, request); }

}  // namespace

std::unique_ptr<TableCommandGroup> make_url_opener_file_group(const std::shared_ptr<GroupServices>& services) {
  return std::make_unique<TableCommandGroup>(std::string(kUrlOpenerGroup),
                                             CommandTable{
                                                 {std::string(kRevealItemCommand), with(services, reveal)},
                                                 {std::string(kOpenPathCommand), with(services, open)},
                                             });
}

}  // namespace appshell
