#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "appshell/download_texts.h"
#include "appshell/file_table.h"
#include "appshell/result.h"

namespace appshell {

struct PermissionSet;

struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre_release;
  std::string build_metadata;
};

// Semantic version "MAJOR.MINOR.PATCH[-pre][+build]", numbers without leading zeros.
Result<Version> parse_version(std::string_view text);

// The shell reads the name and the version (pages ask for them; the menu names its application menu after the
// name). The other members describe the program to its readers and are read by nothing in the shell.
struct PackageInfo {
  std::string name;  // the product name a second time, as the program's package calls itself
  Version version;
  std::string_view authors;
  std::string_view description;
  std::string_view crate_name;
};

// The values the program's build sets; everything else the shell leaves at its defaults. The shell reads the
// identifier and the product name (the application's name on the desktop); the others record the build's inputs
// and are read by nothing in the shell.
struct Config {
  std::string product_name;
  std::string version;
  std::string identifier;  // reverse-domain; names the program (its windows' class), its folders and its window icon
  std::string frontend_dist;
  std::vector<std::string> bundle_icons;
};

// Where a program compiles its icons in as resources, for the icon theme to find them by name without an
// installation: the identifier as a resource path, as GtkApplication has it ("de.example.app" gives
// "/de/example/app/icons"), holding hicolor folders such as "48x48/apps/" or icons at its root.
std::string icon_resource_path(std::string_view identifier);

// 4 bytes per pixel (red, green, blue, alpha), rows top to bottom.
struct WindowIcon {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Everything the shell needs to run the program, built once at start and read-only afterwards. The shell reads the
// configuration and package info as said there, the permission set, the download texts and the file table.
struct AppContext {
  Config config;
  PackageInfo package_info;
  // Not read: windows take their icon from the icon theme by the identifier's name (icon_resource_path), so the
  // program leaves this absent rather than decode pixels nobody shows.
  std::optional<WindowIcon> default_window_icon;
  std::shared_ptr<const PermissionSet> permissions;
  DownloadTexts download_texts;                // the download notices in the program's words
  std::unique_ptr<const EmbeddedFiles> files;  // references into the program's read-only data
};

}  // namespace appshell
