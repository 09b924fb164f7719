/*
 * Assembles the application context: fixed configuration, the embedded file table, the parsed
 * version, package info, the permission set from one grant rule, and the German download notices.
 * build_app_context returns the first failure it meets, from version parsing and then from
 * permission resolution, instead of a context. The window icons are registered before either step
 * can fail.
 */
#include "context_builder.h"

#include <memory>
#include <string>
#include <utility>

#include "build_info.h"
#include "window_icon.h"

appshell::Result<appshell::PermissionSet> app_permission_set() {
  // Grants to local content of the main window only, giving it the default sets of the shell
  // bundle and of the url-opener group.
  const appshell::GrantRule rule{
      .window_patterns = {kMainWindowLabel},
      .context = {.local = true},
      .granted_sets = {std::string(appshell::kBundleManifestKey) + ":default",
                       std::string(appshell::kUrlOpenerGroup) + ":default"},
  };
  return appshell::resolve_permission_set(appshell::builtin_manifests(), rule);
}

namespace {

// The download notices in the studio's German.
appshell::DownloadTexts app_download_texts() {
  using std::string;
  // Each notice that names something is a function of the path, name or folder. The
  // unnamed-download notice is fixed text.
  return {
      .saved = [](std::string_view path) { return "Gespeichert unter " + string(path); },
      .not_saved =
          [](std::string_view name) {
            return "Download fehlgeschlagen: „" + string(name) + "“ wurde nicht gespeichert.";
          },
      .not_saved_unnamed = "Download fehlgeschlagen: Die Datei wurde nicht gespeichert.",
      .folder_unusable =
          [](std::string_view folder) {
            return "Download fehlgeschlagen: Im Ordner „" + string(folder) + "“ kann nicht gespeichert werden.";
          },
      .names_used_up =
          [](std::string_view name, std::string_view folder) {
            return "Download fehlgeschlagen: Alle Namen für „" + string(name) + "“ im Ordner „" + string(folder) +
                   "“ sind vergeben.";
          },
  };
}

}  // namespace

appshell::Result<appshell::AppContext> build_app_context(appshell::EmbeddedFiles files) {
  using R = appshell::Result<appshell::AppContext>;
  appshell::AppContext context;
  context.config = {kProductName, kVersion, kIdentifier, "../dist", {"icons/icon.ico", "icons/icon.png"}};
  // Copies the table into a const heap object that the context owns.
  context.files = std::make_unique<const appshell::EmbeddedFiles>(files);
  // The window takes its icon from the theme by name; the pixels are never decoded here.
  register_window_icons();

  // Checks the version stored in the config just above, so a malformed kVersion fails the whole
  // context.
  auto version = appshell::parse_version(context.config.version);
  if (!version) return R::failure(version.error());
  context.package_info = {kProductName, std::move(version.value()), "Halvorine", "Pemblo App \u2013 Halvorine",
                          "pemblo-app"};
  auto permissions = app_permission_set();
  if (!permissions) return R::failure(permissions.error());
  // Held as shared const, so holders of the context share one permission set that none of them can
  // change.
  context.permissions = std::make_shared<const appshell::PermissionSet>(std::move(permissions.value()));
  context.download_texts = app_download_texts();
  return R(std::move(context));
}
