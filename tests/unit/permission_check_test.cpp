/*
 * Checks the program's resolved permission set and the resolver behind it. app_set resolves
 * app_permission_set once, and later tests share the result. local_page and remote_page build the
 * CommandOrigin a command call carries. The tables go through permits for commands,
 * needs_permission_check for which calls are checked at all, and url_in_scope for URLs the opener
 * may take. resolve_permission_set is then fed hand-built manifests to show remote contexts,
 * web-view patterns, denials, command scopes and errors for unknown references.
 */
#include <gtest/gtest.h>

#include "appshell/permissions.h"
#include "context/context_builder.h"

using appshell::CommandOrigin;

namespace {

// A function-local static: resolved on first use and shared by every test after it.
const appshell::PermissionSet& app_set() {
  static const appshell::PermissionSet set = app_permission_set().value();
  return set;
}

// Window and web-view labels are given apart, so a test can make only one of them fit.
CommandOrigin local_page(std::string window, std::string webview) {
  return {.page_uri = "appshell://localhost/index.html",
          .local = true,
          .window_label = std::move(window),
          .webview_label = std::move(webview)};
}

// The web view carries the window's label; the URI decides whether a remote grant's URL pattern
// fits.
CommandOrigin remote_page(std::string uri, const std::string& window) {
  return {.page_uri = std::move(uri), .local = false, .window_label = window, .webview_label = window};
}

}  // namespace

TEST(PermissionCheck, AppSetTable) {
  // Rows hold the command's full name, "plugin:group|command" for group commands, the calling page
  // and the expected verdict.
  struct Case {
    const char* command;
    CommandOrigin origin;
    bool allowed;
  } cases[] = {
      {"plugin:window|title", local_page("main", "main"), true},
      {"plugin:window|inner_size", local_page("main", "main"), true},
      {"plugin:window|is_maximized", local_page("main", "main"), true},
      {"plugin:url-opener|open_url", local_page("main", "main"), true},
      {"plugin:url-opener|reveal_item", local_page("main", "main"), true},
      {"plugin:tray|new", local_page("main", "main"), true},  // granted; no group will take it
      // The web-view label plays no part when the window label fits.
      {"plugin:window|title", local_page("main", "other"), true},
      // Commands that change the window, and the file opener, are not granted.
      {"plugin:window|set_title", local_page("main", "main"), false},
      {"plugin:window|set_position", local_page("main", "main"), false},
      {"plugin:window|set_size", local_page("main", "main"), false},
      {"plugin:window|close", local_page("main", "main"), false},
      {"plugin:url-opener|open_path", local_page("main", "main"), false},
      {"plugin:app|exit", local_page("main", "main"), false},
      // Labels match whole and case counts.
      {"plugin:window|title", local_page("second", "second"), false},
      {"plugin:window|title", local_page("Main", "Main"), false},
      {"plugin:window|title", local_page("main2", "main2"), false},
      {"plugin:window|title", local_page("", "main"), false},
      // Every grant is local: a remote page gets nothing, even in "main".
      {"plugin:window|title", remote_page("https://example.com/", "main"), false},
      {"plugin:url-opener|open_url", remote_page("https://example.com/", "main"), false},
      {"bw_fetch", remote_page("https://example.com/", "main"), false},
      // Names are exact: no prefix or case folding, no unknown command.
      {"plugin:window|TITLE", local_page("main", "main"), false},
      {"window|title", local_page("main", "main"), false},
      {"plugin:window|title ", local_page("main", "main"), false},
      {"plugin:window|nope", local_page("main", "main"), false},
      {"bw_fetch", local_page("main", "main"), false},  // never asked: local bw_fetch is not checked
  };
  // Each row is checked on its own; the message names command, page and window so a failing row
  // can be found.
  for (const auto& c : cases)
    EXPECT_EQ(appshell::permits(app_set(), c.command, c.origin), c.allowed)
        << c.command << " from " << c.origin.page_uri << " in " << c.origin.window_label;
}

// needs_permission_check decides whether permits is asked at all. Here plugin:window|title is
// checked from a local page, and bw_fetch from a remote one. bw_fetch from a local page is checked
// only once own_manifest is set.
TEST(PermissionCheck, WhichCommandsAreChecked) {
  EXPECT_TRUE(appshell::needs_permission_check(app_set(), "plugin:window|title", local_page("main", "main")));
  EXPECT_TRUE(appshell::needs_permission_check(app_set(), "bw_fetch", remote_page("https://x.example/", "main")));
  EXPECT_FALSE(appshell::needs_permission_check(app_set(), "bw_fetch", local_page("main", "main")));
  // A copy of the set with own_manifest set, so the shared set stays as resolved.
  appshell::PermissionSet own = app_permission_set().value();
  own.own_manifest = true;
  EXPECT_TRUE(appshell::needs_permission_check(own, "bw_fetch", local_page("main", "main")));
}

TEST(PermissionCheck, UrlScopeTable) {
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://example.com/a?b=c#d", true},
      {"http://example.com/", true},
      {"mailto:someone@example.com", true},
      {"mailto:", true},
      {"tel:+49301234", true},
      {"https://", true},
      {"ftp://example.com/file", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<b>x</b>", false},
      {"HTTPS://example.com/", false},
      {"Mailto:a@b.c", false},
      {" https://example.com/", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(appshell::url_in_scope(app_set(), c.url), c.allowed) << c.url;
  // The scope names no application, so a call that names one is out of scope.
  EXPECT_FALSE(appshell::url_in_scope(app_set(), "https://example.com/", "firefox"));
}

// A rule of its own shows the parts the app's set leaves unused: remote contexts, web-view patterns,
// denials and command scopes.
TEST(PermissionCheck, ResolvedRuleTable) {
  // In the default set b is both denied and allowed, listed denial first; the table below shows
  // the denial wins.
  std::map<std::string, appshell::GroupManifest> manifests;
  appshell::GroupManifest& g = manifests["demo"];
  g.default_set = {.identifier = "default", .members = {"allow-a", "deny-b", "allow-b", "scoped"}};
  g.permissions["allow-a"] = {.identifier = "allow-a", .allowed_commands = {"a"}};
  g.permissions["allow-b"] = {.identifier = "allow-b", .allowed_commands = {"b"}};
  g.permissions["deny-b"] = {.identifier = "deny-b", .denied_commands = {"b"}};
  // scope_allow gives c a command scope; resolving adds it to command_scopes, and c's grant refers
  // to it by index 0.
  g.permissions["scoped"] = {.identifier = "scoped",
                             .allowed_commands = {"c"},
                             .scope_allow = std::vector<nlohmann::json>{{{"path", "/tmp/*"}}}};
  // The rule fits windows matching tool-* or web views labelled panel, and only remote pages whose
  // URL matches the pattern.
  appshell::GrantRule rule{.window_patterns = {"tool-*"},
                           .webview_patterns = {"panel"},
                           .context = {.local = false, .remote_url_pattern = "https://docs.example/*"},
                           .granted_sets = {"demo:default"}};
  auto resolved = appshell::resolve_permission_set(manifests, rule);
  ASSERT_TRUE(resolved) << resolved.error();
  const auto& set = resolved.value();
  ASSERT_EQ(set.command_scopes.size(), 1u);
  EXPECT_EQ(set.grants.at("plugin:demo|c").at(0).scope_reference, 0u);

  // tool- fits tool-* with an empty rest and tool does not. docs.example.evil fails the pattern
  // because the slash after the host must follow. A local page gets nothing from a remote-only
  // rule.
  struct Case {
    const char* command;
    CommandOrigin origin;
    bool allowed;
  } cases[] = {
      {"plugin:demo|a", remote_page("https://docs.example/x", "tool-1"), true},
      {"plugin:demo|a", remote_page("https://docs.example/", "tool-"), true},
      {"plugin:demo|a", {"https://docs.example/x", false, "other", "panel"}, true},  // web-view label fits
      {"plugin:demo|a", remote_page("https://evil.example/x", "tool-1"), false},
      {"plugin:demo|a", remote_page("https://docs.example.evil/x", "tool-1"), false},
      {"plugin:demo|a", {"appshell://localhost/", true, "tool-1", "panel"}, false},  // local page, remote grant
      {"plugin:demo|a", remote_page("https://docs.example/x", "tool"), false},
      {"plugin:demo|b", remote_page("https://docs.example/x", "tool-1"), false},  // denial wins
      {"plugin:demo|c", remote_page("https://docs.example/x", "tool-1"), true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(appshell::permits(set, c.command, c.origin), c.allowed)
        << c.command << " from " << c.origin.page_uri << " in " << c.origin.window_label;
}

// A rule that names a set, manifest or member that does not exist is refused with why, whether the name stands in
// the rule or inside a set it grants.
TEST(PermissionCheck, UnknownSetReferenceIsAnError) {
  // broken refers to a manifest that does not exist, so its error shows only when that set is
  // granted.
  std::map<std::string, appshell::GroupManifest> manifests;
  appshell::GroupManifest& g = manifests["demo"];
  g.default_set = {.identifier = "default", .members = {"allow-a"}};
  g.permissions["allow-a"] = {.identifier = "allow-a", .allowed_commands = {"a"}};
  g.named_sets["broken"] = {.identifier = "broken", .members = {"allow-a", "ghost:default"}};
  struct Case {
    const char* reference;
    const char* error;
  } cases[] = {
      {"demo:missing", "permission set: no set demo:missing"},
      {"ghost:default", "permission set: no manifest ghost"},
      {"demo", "permission set: set reference without a manifest: demo"},
      {"", "permission set: set reference without a manifest: "},
      {"demo:broken", "permission set: no manifest ghost"},
  };
  for (const auto& c : cases) {
    // Each bad reference is granted next to demo:default, which resolves on its own (last line).
    // The error names the missing part, and a reference without a colon, the empty one included,
    // lacks its manifest.
    const auto resolved = appshell::resolve_permission_set(manifests, {.granted_sets = {"demo:default", c.reference}});
    ASSERT_FALSE(resolved) << c.reference;
    EXPECT_EQ(resolved.error(), c.error) << c.reference;
  }
  EXPECT_TRUE(appshell::resolve_permission_set(manifests, {.granted_sets = {"demo:default"}}));
}
