#include "context_builder.h"

#include <memory>
#include <string>

#include "appshell/fail_fast.h"
#include "build_info.h"
#include "window_icon.h"

appshell::PermissionSet app_permission_set() {
  const appshell::GrantRule rule{
      .window_patterns = {kMainWindowLabel},
      .context = {.local = true},
      .granted_sets = {std::string(appshell::kBundleManifestKey) + ":default",
                       std::string(appshell::kUrlOpenerGroup) + ":default"},
  };
  return appshell::resolve_permission_set(appshell::builtin_manifests(), rule);
}

appshell::AppContext build_app_context(appshell::EmbeddedFiles files) {
  appshell::AppContext context;
  context.config = {kProductName, kVersion, kIdentifier, "../dist", {"icons/icon.ico", "icons/icon.png"}};
  context.files = std::make_unique<const appshell::EmbeddedFiles>(files);
  // The window takes its icon from the theme by name; the pixels are never decoded here.
  register_window_icons();

  auto version = appshell::parse_version(context.config.version);
  if (!version) appshell::fail_fast(version.error());
  context.package_info = {kProductName, std::move(version.value()), "Halvorine", "Pemblo App \u2013 Halvorine",
                          "pemblo-app"};
  context.permissions = std::make_shared<const appshell::PermissionSet>(app_permission_set());
  return context;
}
