/*
 * Builds the built-in permission manifests, keyed by manifest key: one for each catalogue group, a
 * bundle manifest, and a url-opener manifest. Every command in a manifest gets an allow permission
 * and a deny permission, named after its command with underscores made hyphens. A group's default
 * set lists the allow permissions of the commands flagged in_default_set. The bundle's default set
 * only points at each group's default set. builtin_manifests puts all of these into one map.
 */
#include <string>

#include "appshell/permissions.h"

namespace appshell {
namespace {

constexpr std::string_view kDefaultSet = "default";

// Only underscores change, so "open_url" becomes "open-url".
std::string kebab(std::string_view command) {
  std::string out(command);
  for (char& c : out)
    if (c == '_') c = '-';
  return out;
}

std::string allow_id(std::string_view command) { return "allow-" + kebab(command); }
std::string deny_id(std::string_view command) { return "deny-" + kebab(command); }

// One permission that allows only `command` and one that denies only it.
void add_command_permissions(GroupManifest& manifest, std::string_view command) {
  Permission allow{.identifier = allow_id(command), .allowed_commands = {std::string(command)}};
  Permission deny{.identifier = deny_id(command), .denied_commands = {std::string(command)}};
  // emplace keeps an existing entry, so "a_b" and "a-b" in one group yield a single pair, from the
  // first.
  manifest.permissions.emplace(allow.identifier, std::move(allow));
  manifest.permissions.emplace(deny.identifier, std::move(deny));
}

GroupManifest group_manifest(const CatalogueGroup& group) {
  GroupManifest manifest;
  manifest.default_set.identifier = kDefaultSet;
  for (const CatalogueCommand& command : group.commands) {
    add_command_permissions(manifest, command.name);
    // Deny permissions are never default members; they take effect only when granted by name.
    if (command.in_default_set) manifest.default_set.members.push_back(allow_id(command.name));
  }
  return manifest;
}

// The resolver reads the text after the last colon of this key back out as the page group name.
std::string group_key(std::string_view group) { return std::string(kBundleManifestKey) + ":" + std::string(group); }

GroupManifest bundle_manifest() {
  GroupManifest bundle;
  bundle.default_set.identifier = kDefaultSet;
  for (const CatalogueGroup& group : builtin_command_catalogue())
    bundle.default_set.members.push_back(group_key(group.name) + ":" + std::string(kDefaultSet));
  return bundle;
}

GroupManifest url_opener_manifest() {
  GroupManifest manifest;
  manifest.default_set.identifier = kDefaultSet;
  for (std::string_view command : {kOpenUrlCommand, kRevealItemCommand, kOpenPathCommand})
    add_command_permissions(manifest, command);
  // Only these schemes may leave the app through the page command; the order is the match order.
  Permission urls{.identifier = "allow-default-urls", .scope_allow = std::vector<nlohmann::json>{}};
  for (const char* pattern : {"mailto:*", "tel:*", "http://*", "https://*"})
    urls.scope_allow->push_back({{"url", pattern}});
  // urls is copied, not moved, because its identifier is read again below.
  manifest.permissions.emplace(urls.identifier, urls);
  // kOpenPathCommand has permissions but is left out of the default set, so it needs its own
  // grant.
  manifest.default_set.members = {allow_id(kOpenUrlCommand), allow_id(kRevealItemCommand), urls.identifier};
  return manifest;
}

}  // namespace

std::map<std::string, GroupManifest> builtin_manifests() {
  std::map<std::string, GroupManifest> manifests;
  manifests.emplace(std::string(kBundleManifestKey), bundle_manifest());
  for (const CatalogueGroup& group : builtin_command_catalogue())
    manifests.emplace(group_key(group.name), group_manifest(group));
  manifests.emplace(std::string(kUrlOpenerGroup), url_opener_manifest());
  return manifests;
}

}  // namespace appshell
