#pragma once
#include <memory>

#include "appshell/builtin_groups.h"
#include "event_hub.h"
#include "resource_table.h"
#include "table_command_group.h"

namespace appshell {

// What the groups share: the shell, the page-held resources and the event listeners.
// Shared by the groups' handlers and by tasks still running on workers.
struct GroupServices : std::enable_shared_from_this<GroupServices> {
  explicit GroupServices(ShellAccess& s, std::shared_ptr<ShellAccess> owned = nullptr)
      : shell(s), owned_shell(std::move(owned)) {}
  ShellAccess& shell;
  std::shared_ptr<ShellAccess> owned_shell;  // set when the groups own their view of the shell
  ResourceTable resources;
  EventHub events;

  // From now on, when the web view shows another page, the listeners and resources of the pages before go.
  void watch_page(const std::string& webview_label);
  // The page that sent a command, as the owner of what the command makes; watched from now on.
  ResourceTable::Owner page_of(const CommandOrigin& origin);
};

using ServiceHandler = void (*)(GroupServices& services, CommandRequest& request);
// A table entry that hands the request to `handler` with the shared services.
inline CommandHandler with(const std::shared_ptr<GroupServices>& services, ServiceHandler handler) {
  return [services, handler](CommandRequest& request) { handler(*services, request); };
}

std::unique_ptr<TableCommandGroup> make_path_group(const std::shared_ptr<GroupServices>& services);
std::unique_ptr<TableCommandGroup> make_event_group(const std::shared_ptr<GroupServices>& services);
std::unique_ptr<TableCommandGroup> make_window_group(const std::shared_ptr<GroupServices>& services);
std::unique_ptr<TableCommandGroup> make_webview_group(const std::shared_ptr<GroupServices>& services);
std::unique_ptr<TableCommandGroup> make_app_group(const std::shared_ptr<GroupServices>& services);
std::unique_ptr<TableCommandGroup> make_resources_group(const std::shared_ptr<GroupServices>& services);
std::unique_ptr<TableCommandGroup> make_image_group(const std::shared_ptr<GroupServices>& services);
std::unique_ptr<TableCommandGroup> make_menu_group(const std::shared_ptr<GroupServices>& services);
std::unique_ptr<TableCommandGroup> make_url_opener_file_group(const std::shared_ptr<GroupServices>& services);

// The groups in registration order over `services`.
std::vector<std::unique_ptr<CommandGroup>> make_builtin_groups(const std::shared_ptr<GroupServices>& services);

// Closes every window; the shell ends the process once the last one is gone.
void close_all_windows(ShellAccess& shell);

// "listen" and "unlisten" for an event name under `prefix` ("" for page events, "app:" for the app's).
void listen_under(GroupServices& services, CommandRequest& request, std::string_view prefix);
void unlisten_under(GroupServices& services, CommandRequest& request, std::string_view prefix);

// Hands the event to each document it names, once per document, in order.
void deliver_events(ShellAccess& shell, RoutedEvent routed);

}  // namespace appshell
