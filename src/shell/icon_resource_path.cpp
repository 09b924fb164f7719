/*
 * Turns an application identifier into the resource path holding its compiled-in icons.
 */
#include <algorithm>

#include "appshell/app_context.h"

namespace appshell {

std::string icon_resource_path(std::string_view identifier) {
  std::string path = "/" + std::string(identifier) + "/icons";
  // Runs after "/icons" is appended, which has no dots, so only the identifier changes.
  std::ranges::replace(path, '.', '/');
  return path;
}

}  // namespace appshell
