#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "appshell/command.h"
#include "appshell/result.h"

namespace appshell {

// The full name of a built-in command: "plugin:<group>|<command>".
std::string builtin_command_name(std::string_view group, std::string_view command);

// The url-opener group: its name (also its manifest key) and its three page commands.
inline constexpr std::string_view kUrlOpenerGroup = "url-opener";
inline constexpr std::string_view kOpenUrlCommand = "open_url";        // args: url (text)
inline constexpr std::string_view kRevealItemCommand = "reveal_item";  // args: path (text)
inline constexpr std::string_view kOpenPathCommand = "open_path";      // args: path (text)

// The key of the manifest that bundles the default sets of the nine built-in groups.
inline constexpr std::string_view kBundleManifestKey = "shell";

// ---- The shell's command vocabulary ----

struct CatalogueCommand {
  std::string_view name;
  bool in_default_set;  // in the group's default set
};

struct CatalogueGroup {
  std::string_view name;  // the "<group>" of "plugin:<group>|<command>"
  std::span<const CatalogueCommand> commands;
};

// Every command of the nine built-in groups (tray included, though no tray group is registered),
// in bundle order: path, event, window, webview, app, image, resources, menu, tray.
std::span<const CatalogueGroup> builtin_command_catalogue();

// ---- Permission set ----

// Allowed and denied values; a URL-opening value is {"url": "<wildcard pattern>"}.
struct Scope {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

// Permissions, definitions and grant rules are written naming only the members they set; the rest start empty.
struct Permission {
  std::string identifier;
  std::vector<std::string> allowed_commands{};  // names without the group
  std::vector<std::string> denied_commands{};
  std::optional<std::vector<nlohmann::json>> scope_allow{};
  std::optional<std::vector<nlohmann::json>> scope_deny{};
  std::optional<std::string> description{};
  std::optional<std::vector<std::string>> platforms{};
  std::optional<std::uint32_t> version{};
};

struct PermissionSetDefinition {
  std::string identifier;
  std::string description{};
  // Permission identifiers of the same manifest, or "<manifest key>:<set identifier>" of another.
  std::vector<std::string> members{};
};

struct GroupManifest {
  PermissionSetDefinition default_set;
  std::map<std::string, Permission> permissions;
  std::map<std::string, PermissionSetDefinition> named_sets;
  std::optional<nlohmann::json> scope_schema;
};

struct GrantContext {
  bool local = true;
  std::string remote_url_pattern{};  // only for a remote context
};

struct Grant {
  std::vector<std::string> window_patterns;  // matched with wildcard_match
  std::vector<std::string> webview_patterns;
  GrantContext context;
  std::optional<std::uint64_t> scope_reference;  // key into PermissionSet::command_scopes
};

// Built once at start, then only read (no lock needed: nothing writes it afterwards).
struct PermissionSet {
  std::map<std::string, GroupManifest> manifests;
  std::map<std::string, std::vector<Grant>> grants;  // key: full command name
  std::map<std::string, std::vector<Grant>> denied;
  std::map<std::uint64_t, Scope> command_scopes;
  std::map<std::string, Scope> group_scopes;  // key: manifest key
  bool own_manifest = false;                  // the app has a manifest of its own: its commands are checked too
};

// One grant rule: the labels and context it grants to, and the sets it grants
// ("<manifest key>:<set identifier>", e.g. "shell:default").
struct GrantRule {
  std::vector<std::string> window_patterns{};
  std::vector<std::string> webview_patterns{};
  GrantContext context{};
  std::vector<std::string> granted_sets{};
};

// The manifests of the nine built-in groups, the bundle and the url-opener group, by key.
std::map<std::string, GroupManifest> builtin_manifests();

// Resolves a rule over the manifests into grants and group scopes. The application brings the rule: which
// windows and pages get which sets is its own decision. A reference to a set or manifest that does not exist is an
// error ("permission set: no set demo:missing").
Result<PermissionSet> resolve_permission_set(std::map<std::string, GroupManifest> manifests, const GrantRule& rule);

// ---- Checks (main thread or any thread: the set is read-only) ----

// Whether the bridge must check this command: built-in prefix, a page not on the local origin,
// or an application manifest of its own. Anything else (the application's own commands from local pages) goes on
// unchecked.
bool needs_permission_check(const PermissionSet& set, std::string_view full_command_name, const CommandOrigin& origin);

// Whether a fitting grant allows the command for that page (and no fitting denial refuses it).
bool permits(const PermissionSet& set, std::string_view full_command_name, const CommandOrigin& origin);

// The URL-opening scope: denied values refuse, then the first allowed value that matches opens.
// A call that names an application to open with matches only values that name the same one.
bool url_in_scope(const PermissionSet& set, std::string_view url, std::optional<std::string_view> with_app = {});

}  // namespace appshell
