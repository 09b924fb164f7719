/*
 * Builds the nine built-in command groups over one shared GroupServices, so every group's handlers
 * see the same resource table and event listeners. builtin_groups_over makes that services object
 * over a borrowed shell, and close_all_windows destroys each labelled window.
 */
#include <gtk/gtk.h>

#include "groups.h"

namespace appshell {

std::vector<std::unique_ptr<CommandGroup>> make_builtin_groups(const std::shared_ptr<GroupServices>& services) {
  // Groups are returned in the order they are pushed here, so this sequence is their registration
  // order.
  std::vector<std::unique_ptr<CommandGroup>> groups;
  groups.push_back(make_path_group(services));
  groups.push_back(make_event_group(services));
  groups.push_back(make_window_group(services));
  groups.push_back(make_webview_group(services));
  groups.push_back(make_app_group(services));
  groups.push_back(make_resources_group(services));
  groups.push_back(make_image_group(services));
  groups.push_back(make_menu_group(services));
  groups.push_back(make_url_opener_file_group(services));
  return groups;
}

std::vector<std::unique_ptr<CommandGroup>> builtin_groups_over(ShellAccess& shell) {
  return make_builtin_groups(std::make_shared<GroupServices>(shell));
}

void close_all_windows(ShellAccess& shell) {
  // A label whose window can no longer be found is skipped.
  for (const std::string& label : shell.window_labels())
    if (GtkWindow* window = shell.window(label)) gtk_window_destroy(window);
}

}  // namespace appshell
