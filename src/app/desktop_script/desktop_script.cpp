/*
 * Builds the injected script by replacing every mark in the embedded source with the native
 * constant it stands for. The portal origin first loses one trailing slash.
 */
#include "desktop_script.h"

#include <string_view>
#include <utility>

#include "appshell/bridge.h"
#include "appshell/permissions.h"
#include "appshell/text.h"
#include "build_info.h"
#include "relay/portal_config.h"

extern const std::string_view kDesktopAdaptationSource;

std::string desktop_adaptation_script() {
  std::string_view origin = kPortalBaseUrl;
  // Only one trailing "/" is removed, so the script gets the base as a bare origin.
  if (origin.ends_with('/')) origin.remove_suffix(1);
  const std::string open_url = appshell::builtin_command_name(appshell::kUrlOpenerGroup, appshell::kOpenUrlCommand);
  const std::pair<std::string_view, std::string_view> marks[] = {
      {"@PORTAL_ORIGIN@", origin},      {"@BRIDGE_FUNCTION@", appshell::kBridgeFunction},
      {"@OPEN_URL_COMMAND@", open_url}, {"@VERSION@", kVersion},
      {"@EDITION@", kEdition},
  };
  std::string script(kDesktopAdaptationSource);
  // Marks are replaced one after another, each one everywhere it occurs in the text.
  for (const auto& [mark, value] : marks) script = appshell::replace_all(std::move(script), mark, value);
  return script;
}
