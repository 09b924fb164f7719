/*
 * Turns a grant rule's set references into a PermissionSet by walking manifest sets recursively.
 * Resolver copies the rule's window patterns, webview patterns and context into a template Grant.
 * grant_set splits a reference, finds the set and grants each member in turn. A member is either a
 * permission of the same manifest or another set reference. Sets and (key, permission) pairs
 * already seen are skipped, so cycles and repeats end quietly. The first failure stops the walk
 * and discards the partial result.
 */
#include <set>
#include <utility>

#include "appshell/outcome.h"
#include "appshell/permissions.h"

namespace appshell {
namespace {

// "shell:window" addresses pages as group "window"; the url-opener group's key is its name.
std::string_view group_of(std::string_view manifest_key) {
  // Last colon, so "a:b:c" gives "c"; a key without a colon is its own group.
  auto colon = manifest_key.rfind(':');
  return colon == std::string_view::npos ? manifest_key : manifest_key.substr(colon + 1);
}

class Resolver {
 public:
  Resolver(const std::map<std::string, GroupManifest>& manifests, const GrantRule& rule, PermissionSet& out)
      : manifests_(manifests), out_(out) {
    grant_.window_patterns = rule.window_patterns;
    grant_.webview_patterns = rule.webview_patterns;
    grant_.context = rule.context;
  }

  // A reference is "<manifest key>:<set identifier>"; the key itself may hold colons.
  Outcome grant_set(std::string_view reference) {
    // Marked before lookup, so a cycle A -> B -> A succeeds on the second A and a failed reference
    // is not retried.
    if (!visited_sets_.emplace(reference).second) return success();
    // The key may itself hold colons: "shell:window:default" gives key "shell:window" and set
    // "default".
    auto colon = reference.rfind(':');
    if (colon == std::string_view::npos) return refusal("set reference without a manifest: " + std::string(reference));
    std::string key(reference.substr(0, colon));
    std::string_view set_id = reference.substr(colon + 1);
    auto manifest = manifests_.find(key);
    if (manifest == manifests_.end()) return refusal("no manifest " + key);
    const PermissionSetDefinition* set = find_set(manifest->second, set_id);
    if (!set) return refusal("no set " + std::string(reference));
    for (const std::string& member : set->members)
      if (auto granted = grant_member(key, manifest->second, member); !granted) return granted;
    return success();
  }

 private:
  static Outcome refusal(const std::string& text) { return Outcome::failure("permission set: " + text); }

  static const PermissionSetDefinition* find_set(const GroupManifest& manifest, std::string_view id) {
    // The default set is checked first, so a named set with the same identifier is never reached.
    if (manifest.default_set.identifier == id) return &manifest.default_set;
    auto named = manifest.named_sets.find(std::string(id));
    return named == manifest.named_sets.end() ? nullptr : &named->second;
  }

  Outcome grant_member(const std::string& key, const GroupManifest& manifest, const std::string& member) {
    auto permission = manifest.permissions.find(member);
    // A member that is no permission is first tried as a set of this manifest ("default" becomes
    // "<key>:default"). Otherwise it is taken as a full reference into another manifest, as the
    // bundle's members are.
    if (permission == manifest.permissions.end())
      return grant_set(find_set(manifest, member) ? key + ":" + member : member);
    grant_permission(key, permission->second);
    return success();
  }

  void grant_permission(const std::string& key, const Permission& permission) {
    // Keyed with the manifest too, because identifiers such as "allow-x" repeat across manifests.
    if (!visited_permissions_.emplace(key, permission.identifier).second) return;
    const bool has_scope = permission.scope_allow || permission.scope_deny;
    // A permission with a scope but no commands widens the whole group's scope instead of any
    // single command.
    if (has_scope && permission.allowed_commands.empty() && permission.denied_commands.empty()) {
      add_scope(out_.group_scopes[key], permission);
      return;
    }
    Grant grant = grant_;
    if (has_scope) {
      // The index is the count of command scopes so far: 0 for the first scoped permission, then
      // 1, and so on. Each grant points only at its own permission's scope.
      grant.scope_reference = out_.command_scopes.size();
      add_scope(out_.command_scopes[*grant.scope_reference], permission);
    }
    for (const std::string& command : permission.allowed_commands)
      out_.grants[builtin_command_name(group_of(key), command)].push_back(grant);
    for (const std::string& command : permission.denied_commands)
      out_.denied[builtin_command_name(group_of(key), command)].push_back(grant);
  }

  static void add_scope(Scope& scope, const Permission& permission) {
    if (permission.scope_allow)
      scope.allow.insert(scope.allow.end(), permission.scope_allow->begin(), permission.scope_allow->end());
    if (permission.scope_deny)
      scope.deny.insert(scope.deny.end(), permission.scope_deny->begin(), permission.scope_deny->end());
  }

  const std::map<std::string, GroupManifest>& manifests_;
  PermissionSet& out_;
  Grant grant_;
  std::set<std::string, std::less<>> visited_sets_;
  std::set<std::pair<std::string, std::string>> visited_permissions_;
};

}  // namespace

Result<PermissionSet> resolve_permission_set(std::map<std::string, GroupManifest> manifests, const GrantRule& rule) {
  PermissionSet set;
  Resolver resolver(manifests, rule, set);
  for (const std::string& reference : rule.granted_sets)
    if (auto granted = resolver.grant_set(reference); !granted) return Result<PermissionSet>::failure(granted.error());
  // The manifests move only after resolution, since the resolver holds a reference to this local
  // map.
  set.manifests = std::move(manifests);
  return set;
}

}  // namespace appshell
