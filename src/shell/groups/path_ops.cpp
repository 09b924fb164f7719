/*
 * Pure text operations on POSIX paths. normalize splits on '/', drops empty and "." segments,
 * folds ".." against the segment before it, and rebuilds the text. join and resolve assemble one
 * text and pass it to normalize. dirname, basename and extname work from the last slash once
 * trailing slashes are trimmed. standard_directory maps a name to a GLib user folder, some of them
 * under the app's identifier.
 */
#include "path_ops.h"

#include <glib.h>

#include <map>

namespace appshell::path_ops {
namespace {

// Keeps empty segments: "/a//b/" gives "", "a", "", "b", "". The loop runs one position past the
// last slash to catch the tail, so "" gives a single empty segment.
std::vector<std::string_view> segments(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    out.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Stops at one character, so "/" stays "/" and the root never becomes empty.
std::string_view strip_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

// An empty rest gives the base alone, with no trailing slash.
std::string under(const char* base, std::string_view rest) {
  return rest.empty() ? std::string(base) : std::string(base) + "/" + std::string(rest);
}

std::string executable_folder() {
  // Reads the running executable's path from procfs. When that fails the folder is empty, and
  // standard_directory reports it as not found.
  g_autofree char* exe = g_file_read_link("/proc/self/exe", nullptr);
  if (!exe) return {};
  g_autofree char* folder = g_path_get_dirname(exe);
  return folder;
}

}  // namespace

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string normalize(std::string_view path) {
  if (path.empty()) return ".";
  const bool absolute = is_absolute(path);
  std::vector<std::string_view> kept;
  for (std::string_view part : segments(path)) {
    if (part.empty() || part == ".") continue;
    // ".." cancels the last kept segment unless that segment is itself "..". In a relative path
    // leading ".." segments pile up, so "a/../../b" becomes "../b".
    if (part == ".." && !kept.empty() && kept.back() != "..") {
      kept.pop_back();
    } else if (part != ".." || !absolute) {  // ".." above the root stays at the root
      kept.push_back(part);
    }
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i) out += '/';
    out += kept[i];
  }
  // Everything cancelled gives ".", as for "a/..".
  if (out.empty()) out = ".";
  // A trailing slash on the input survives ("a/b/" stays "a/b/"), but the root stays "/".
  if (path.back() == '/' && out != "/") out += '/';
  return out;
}

std::string join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) {
    // Empty parts are skipped; no parts, or only empty ones, give ".".
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return normalize(joined);
}

std::string resolve(const std::vector<std::string>& parts, std::string_view cwd) {
  std::string resolved;
  // Walks from the last part backward and stops once an absolute part has been prepended, so
  // {"/a", "/b", "c"} gives "/b/c".
  for (auto it = parts.rbegin(); it != parts.rend() && !is_absolute(resolved); ++it) {
    if (it->empty()) continue;
    resolved = resolved.empty() ? *it : *it + "/" + resolved;
  }
  // When every part is relative, or there are none, cwd goes in front; with no parts, "/home" +
  // "/" normalizes and strips back to "/home".
  if (!is_absolute(resolved)) resolved = std::string(cwd) + "/" + resolved;
  // Unlike normalize, the result ends in a slash only when it is the root.
  return std::string(strip_trailing_slashes(normalize(resolved)));
}

std::string dirname(std::string_view path) {
  path = strip_trailing_slashes(path);
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  // Slashes left before the last segment go as well: "a//b" gives "a", "/a" gives "/", and "a"
  // gives ".".
  return std::string(strip_trailing_slashes(path.substr(0, slash)));
}

std::string basename(std::string_view path, std::string_view strip_extension) {
  path = strip_trailing_slashes(path);
  if (path == "/") return "";
  std::size_t slash = path.rfind('/');
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Strips only when something remains before the extension, so basename("a.txt", "a.txt") stays
  // "a.txt".
  if (!strip_extension.empty() && base.size() > strip_extension.size() && base.ends_with(strip_extension))
    base.remove_suffix(strip_extension.size());
  return std::string(base);
}

std::string extname(std::string_view path) {
  std::string base = basename(path);
  std::size_t dot = base.rfind('.');
  // No dot, or only a leading one, means no extension: ".bashrc" gives "" and "a.tar.gz" gives
  // ".gz".
  if (dot == std::string::npos || dot == 0) return "";
  return base.substr(dot);
}

Result<std::string> standard_directory(std::string_view name, std::string_view identifier) {
  using R = Result<std::string>;
  static const std::map<std::string_view, GUserDirectory, std::less<>> special = {
      {"desktop", G_USER_DIRECTORY_DESKTOP},    {"document", G_USER_DIRECTORY_DOCUMENTS},
      {"download", G_USER_DIRECTORY_DOWNLOAD},  {"audio", G_USER_DIRECTORY_MUSIC},
      {"picture", G_USER_DIRECTORY_PICTURES},   {"public", G_USER_DIRECTORY_PUBLIC_SHARE},
      {"template", G_USER_DIRECTORY_TEMPLATES}, {"video", G_USER_DIRECTORY_VIDEOS},
  };
  if (auto it = special.find(name); it != special.end()) {
    const char* dir = g_get_user_special_dir(it->second);
    // An unset special folder is a failure, never an empty path.
    if (!dir) return R::failure("the " + std::string(name) + " folder is not set for this user");
    return std::string(dir);
  }
  const std::string app(identifier);
  // data and local_data give the same folder, and so do app_data and app_local_data.
  const std::map<std::string_view, std::string, std::less<>> plain = {
      {"home", g_get_home_dir()},
      {"data", g_get_user_data_dir()},
      {"local_data", g_get_user_data_dir()},
      {"config", g_get_user_config_dir()},
      {"cache", g_get_user_cache_dir()},
      {"runtime", g_get_user_runtime_dir()},
      {"temp", g_get_tmp_dir()},
      {"font", under(g_get_user_data_dir(), "fonts")},
      {"resource", executable_folder()},
      {"app_data", under(g_get_user_data_dir(), app)},
      {"app_local_data", under(g_get_user_data_dir(), app)},
      {"app_config", under(g_get_user_config_dir(), app)},
      {"app_cache", under(g_get_user_cache_dir(), app)},
      {"app_log", under(g_get_user_data_dir(), app + "/logs")},
  };
  auto it = plain.find(name);
  if (it == plain.end()) return R::failure("unknown folder '" + std::string(name) + "'");
  // An empty entry, such as an unreadable executable path, is reported as a failure.
  if (it->second.empty()) return R::failure("the " + std::string(name) + " folder cannot be found");
  return it->second;
}

}  // namespace appshell::path_ops
