#include "desktop_script.h"

#include <string_view>

#include "portal_config.h"

extern const std::string_view DESKTOP_ADAPTATION_JS;

namespace {
// Stands in the script text where the portal origin goes.
constexpr std::string_view kPortalOriginToken = "@PORTAL_ORIGIN@";
}  // namespace

std::string desktop_adaptation_script() {
  std::string_view origin = PORTAL_BASE_URL;
  if (origin.ends_with('/')) origin.remove_suffix(1);
  std::string script(DESKTOP_ADAPTATION_JS);
  script.replace(script.find(kPortalOriginToken), kPortalOriginToken.size(), origin);
  return script;
}
