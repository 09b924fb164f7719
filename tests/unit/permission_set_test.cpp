/*
 * Checks the catalogue of built-in command groups and the permission set the app builds from its
 * context. The tests pin counts, order and the shape of every entry. app_set builds the set once
 * for the whole test process and every later test reuses it. Totals walks every manifest and every
 * grant; the remaining tests pin the order of the manifest keys, the one URL-opener scope, and the
 * sorted list of grant names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "appshell/permissions.h"
#include "context/context_builder.h"

using appshell::PermissionSet;

namespace {

// A function-local static, so the set is built on first use only, by whichever test runs first.
const PermissionSet& app_set() {
  static const PermissionSet set = app_permission_set().value();
  return set;
}

// Gives 0 both for a group the catalogue lacks and for a group with no commands.
std::size_t count_commands(std::string_view group) {
  for (const auto& g : appshell::builtin_command_catalogue())
    if (g.name == group) return g.commands.size();
  return 0;
}

}  // namespace

// Nine groups, tray included, with 165 commands between them; window alone has 79.
TEST(PermissionSet, CommandCountsPerGroup) {
  struct Case {
    const char* group;
    std::size_t commands;
  } cases[] = {{"app", 16},      {"event", 4}, {"image", 5},    {"menu", 22},  {"path", 8},
               {"resources", 1}, {"tray", 12}, {"webview", 18}, {"window", 79}};
  for (const auto& c : cases) EXPECT_EQ(count_commands(c.group), c.commands) << c.group;
  EXPECT_EQ(appshell::builtin_command_catalogue().size(), 9u);
}

// After sorting, equal names sit next to each other. adjacent_find returns end() only if no two
// neighbours match.
TEST(PermissionSet, CommandNamesAreUniqueWithinEachGroup) {
  for (const auto& group : appshell::builtin_command_catalogue()) {
    std::vector<std::string_view> names;
    for (const auto& c : group.commands) names.push_back(c.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << group.name;
  }
}

TEST(PermissionSet, Totals) {
  const PermissionSet& set = app_set();
  EXPECT_EQ(set.manifests.size(), 11u);
  std::size_t permissions = 0, allowing = 0, denying = 0, default_sets = 0, members = 0, named_sets = 0;
  for (const auto& [key, manifest] : set.manifests) {
    permissions += manifest.permissions.size();
    for (const auto& [id, p] : manifest.permissions) {
      EXPECT_EQ(id, p.identifier);
      // Every permission either allows (commands or scope values) or denies.
      if (p.denied_commands.empty())
        ++allowing;
      else
        ++denying;
      EXPECT_FALSE(p.description || p.platforms || p.version) << id;
    }
    // A default set counts when its identifier is non-empty; all 11 manifests have one.
    if (!manifest.default_set.identifier.empty()) ++default_sets;
    EXPECT_TRUE(manifest.default_set.description.empty()) << key;
    members += manifest.default_set.members.size();
    named_sets += manifest.named_sets.size();
    EXPECT_FALSE(manifest.scope_schema) << key;
  }
  EXPECT_EQ(permissions, 337u);
  EXPECT_EQ(allowing, 169u);
  EXPECT_EQ(denying, 168u);
  EXPECT_EQ(default_sets, 11u);
  EXPECT_EQ(members, 104u);
  EXPECT_EQ(named_sets, 0u);
  // Each of the 94 command names has exactly one grant. That grant is limited to window "main",
  // with no webview patterns, a local context and no scope reference.
  EXPECT_EQ(set.grants.size(), 94u);
  for (const auto& [name, grants] : set.grants) {
    ASSERT_EQ(grants.size(), 1u) << name;
    EXPECT_EQ(grants[0].window_patterns, std::vector<std::string>{"main"});
    EXPECT_TRUE(grants[0].webview_patterns.empty());
    EXPECT_TRUE(grants[0].context.local);
    EXPECT_FALSE(grants[0].scope_reference);
  }
  // The set carries no denials, no command scopes and no manifest of its own.
  EXPECT_TRUE(set.denied.empty());
  EXPECT_TRUE(set.command_scopes.empty());
  EXPECT_FALSE(set.own_manifest);
}

TEST(PermissionSet, ManifestKeysBundleFirstServiceLast) {
  const auto& manifests = app_set().manifests;
  // begin and rbegin give the first and last keys, so these assertions fix both ends of the
  // iteration order.
  EXPECT_EQ(manifests.begin()->first, appshell::kBundleManifestKey);
  EXPECT_EQ(manifests.rbegin()->first, appshell::kUrlOpenerGroup);
  // The bundle grants the nine groups' default sets, in bundle order.
  const auto& members = manifests.begin()->second.default_set.members;
  // Member i must be "shell:<name>:default" for catalogue entry i, so the bundle follows the
  // catalogue order, tray included.
  ASSERT_EQ(members.size(), 9u);
  for (std::size_t i = 0; i < members.size(); ++i)
    EXPECT_EQ(members[i], "shell:" + std::string(appshell::builtin_command_catalogue()[i].name) + ":default");
}

// Only the URL-opener group has a scope. The allow list is compared as a vector, so both the four
// patterns and their order are pinned, and no deny entries may exist.
TEST(PermissionSet, UrlScopeIsTheFourPatternsInOrder) {
  const auto& scopes = app_set().group_scopes;
  ASSERT_EQ(scopes.size(), 1u);
  ASSERT_EQ(scopes.begin()->first, appshell::kUrlOpenerGroup);
  const auto& scope = scopes.begin()->second;
  std::vector<nlohmann::json> expected = {
      {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
  EXPECT_EQ(scope.allow, expected);
  EXPECT_TRUE(scope.deny.empty());
}

// grants iterates in byte order; for example, "plugin:menu|remove" comes before
// "plugin:menu|remove_at" because it is a prefix of it. Tray commands are granted here even though
// the tray group is never registered.
TEST(PermissionSet, GrantNamesInByteOrder) {
  const std::vector<std::string> expected = {
      "plugin:app|bundle_type",
      "plugin:app|identifier",
      "plugin:app|name",
      "plugin:app|register_listener",
      "plugin:app|remove_listener",
      "plugin:app|shell_version",
      "plugin:app|supports_multiple_windows",
      "plugin:app|version",
      "plugin:event|emit",
      "plugin:event|emit_to",
      "plugin:event|listen",
      "plugin:event|unlisten",
      "plugin:image|from_bytes",
      "plugin:image|from_path",
      "plugin:image|new",
      "plugin:image|rgba",
      "plugin:image|size",
      "plugin:menu|append",
      "plugin:menu|create_default",
      "plugin:menu|get",
      "plugin:menu|insert",
      "plugin:menu|is_checked",
      "plugin:menu|is_enabled",
      "plugin:menu|items",
      "plugin:menu|new",
      "plugin:menu|popup",
      "plugin:menu|prepend",
      "plugin:menu|remove",
      "plugin:menu|remove_at",
      "plugin:menu|set_accelerator",
      "plugin:menu|set_as_app_menu",
      "plugin:menu|set_as_help_menu",
      "plugin:menu|set_as_window_menu",
      "plugin:menu|set_as_windows_menu",
      "plugin:menu|set_checked",
      "plugin:menu|set_enabled",
      "plugin:menu|set_icon",
      "plugin:menu|set_text",
      "plugin:menu|text",
      "plugin:path|basename",
      "plugin:path|dirname",
      "plugin:path|extname",
      "plugin:path|is_absolute",
      "plugin:path|join",
      "plugin:path|normalize",
      "plugin:path|resolve",
      "plugin:path|resolve_directory",
      "plugin:resources|close",
      "plugin:tray|get_by_id",
      "plugin:tray|new",
      "plugin:tray|remove_by_id",
      "plugin:tray|set_icon",
      "plugin:tray|set_icon_as_template",
      "plugin:tray|set_menu",
      "plugin:tray|set_menu_on_left_click",
      "plugin:tray|set_show_menu_on_left_click",
      "plugin:tray|set_temp_dir_path",
      "plugin:tray|set_title",
      "plugin:tray|set_tooltip",
      "plugin:tray|set_visible",
      "plugin:url-opener|open_url",
      "plugin:url-opener|reveal_item",
      "plugin:webview|get_all_webviews",
      "plugin:webview|internal_toggle_devtools",
      "plugin:webview|webview_position",
      "plugin:webview|webview_size",
      "plugin:window|activity_name",
      "plugin:window|available_monitors",
      "plugin:window|current_monitor",
      "plugin:window|cursor_position",
      "plugin:window|get_all_windows",
      "plugin:window|inner_position",
      "plugin:window|inner_size",
      "plugin:window|internal_toggle_maximize",
      "plugin:window|is_always_on_top",
      "plugin:window|is_closable",
      "plugin:window|is_decorated",
      "plugin:window|is_enabled",
      "plugin:window|is_focused",
      "plugin:window|is_fullscreen",
      "plugin:window|is_maximizable",
      "plugin:window|is_maximized",
      "plugin:window|is_minimizable",
      "plugin:window|is_minimized",
      "plugin:window|is_resizable",
      "plugin:window|is_visible",
      "plugin:window|monitor_from_point",
      "plugin:window|outer_position",
      "plugin:window|outer_size",
      "plugin:window|primary_monitor",
      "plugin:window|scale_factor",
      "plugin:window|scene_identifier",
      "plugin:window|theme",
      "plugin:window|title",
  };
  // The literal itself is checked first, for size and order, so a bad edit to the list fails here
  // rather than in the comparison.
  ASSERT_EQ(expected.size(), 94u);
  ASSERT_TRUE(std::is_sorted(expected.begin(), expected.end()));
  std::vector<std::string> names;
  for (const auto& [name, grants] : app_set().grants) names.push_back(name);
  EXPECT_EQ(names, expected);
}
