/*
 * Decides whether a command call from a page is allowed, and which URLs the url-opener group may
 * open, by reading a PermissionSet that is never written. A grant fits a call when its context
 * fits the page's origin and one of its webview or window label patterns matches. A fitting denial
 * wins over any fitting grant.
 */
#include "appshell/pattern.h"
#include "appshell/permissions.h"

namespace appshell {
namespace {

// A local grant fits only local pages. A remote grant fits only a non-local page whose address
// matches its wildcard pattern.
bool context_fits(const GrantContext& context, const CommandOrigin& origin) {
  if (context.local) return origin.local;
  return !origin.local && wildcard_match(context.remote_url_pattern, origin.page_uri);
}

bool any_matches(const std::vector<std::string>& patterns, std::string_view label) {
  for (const std::string& pattern : patterns)
    if (wildcard_match(pattern, label)) return true;
  return false;
}

// A match on either label is enough, so a grant may name only windows or only web views.
bool grant_fits(const Grant& grant, const CommandOrigin& origin) {
  return context_fits(grant.context, origin) && (any_matches(grant.webview_patterns, origin.webview_label) ||
                                                 any_matches(grant.window_patterns, origin.window_label));
}

// A command with no entry in the table never fits, so in permits an unlisted command is refused.
bool any_grant_fits(const std::map<std::string, std::vector<Grant>>& table, std::string_view name,
                    const CommandOrigin& origin) {
  auto entry = table.find(std::string(name));
  if (entry == table.end()) return false;
  for (const Grant& grant : entry->second)
    if (grant_fits(grant, origin)) return true;
  return false;
}

// A scope value that is not an object, or has no string "url" member, never matches.
bool url_matches(const nlohmann::json& value, std::string_view url) {
  if (!value.is_object()) return false;
  auto pattern = value.find("url");
  return pattern != value.end() && pattern->is_string() && wildcard_match(pattern->get_ref<const std::string&>(), url);
}

// A value that names an application fits only a call that names the same one, and the other way round.
bool app_matches(const nlohmann::json& value, std::optional<std::string_view> with_app) {
  // A missing or null "app" fits only a call that names no application.
  auto app = value.find("app");
  if (app == value.end() || app->is_null()) return !with_app;
  return with_app && app->is_string() && app->get_ref<const std::string&>() == *with_app;
}

}  // namespace

std::string builtin_command_name(std::string_view group, std::string_view command) {
  std::string name(kBuiltinCommandPrefix);
  name += group;
  name += kBuiltinCommandSeparator;
  name += command;
  return name;
}

// With a manifest of its own, the app's set forces a check on every command, local pages included.
bool needs_permission_check(const PermissionSet& set, std::string_view full_command_name, const CommandOrigin& origin) {
  return always_needs_permission_check(full_command_name, origin) || set.own_manifest;
}

bool permits(const PermissionSet& set, std::string_view full_command_name, const CommandOrigin& origin) {
  if (any_grant_fits(set.denied, full_command_name, origin)) return false;
  return any_grant_fits(set.grants, full_command_name, origin);
}

bool url_in_scope(const PermissionSet& set, std::string_view url, std::optional<std::string_view> with_app) {
  // With no url-opener scope in the set, no URL opens.
  auto scope = set.group_scopes.find(std::string(kUrlOpenerGroup));
  if (scope == set.group_scopes.end()) return false;
  // A denied pattern refuses whatever application the call names.
  for (const nlohmann::json& value : scope->second.deny)
    if (url_matches(value, url)) return false;
  // Only an allow value that matches both the URL and the named application opens it.
  for (const nlohmann::json& value : scope->second.allow)
    if (url_matches(value, url) && app_matches(value, with_app)) return true;
  return false;
}

}  // namespace appshell
