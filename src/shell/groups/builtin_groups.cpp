#include "groups.h"

namespace appshell {

std::vector<std::unique_ptr<CommandGroup>> builtin_groups(ShellAccess& shell) {
  auto services = std::make_shared<GroupServices>(shell);
  std::vector<std::unique_ptr<CommandGroup>> groups;
  groups.push_back(make_path_group(services));
  groups.push_back(make_event_group(services));
  groups.push_back(make_window_group(services));
  groups.push_back(make_webview_group(services));
  groups.push_back(make_app_group(services));
  groups.push_back(make_resources_group(services));
  groups.push_back(make_image_group(services));
  groups.push_back(make_menu_group(services));
  return groups;
}

}  // namespace appshell
