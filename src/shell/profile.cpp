/*
 * Creates an owner-only (0700) profile directory named by the identifier under data_home and
 * returns its path, or a failure text.
 */
#include "appshell/profile.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace appshell {

Result<std::string> prepare_profile_dir(std::string_view data_home, std::string_view identifier) {
  using R = Result<std::string>;
  // These refusals keep the result a direct child of data_home.
  if (identifier.empty() || identifier.find('/') != std::string_view::npos || identifier == "." || identifier == "..")
    return R::failure("profile: invalid identifier \"" + std::string(identifier) + "\"");
  g_autofree gchar* joined = g_build_filename(std::string(data_home).c_str(), std::string(identifier).c_str(), nullptr);
  const std::string path(joined);
  // chmod follows because g_mkdir_with_parents leaves the mode of an existing directory as it is.
  if (g_mkdir_with_parents(path.c_str(), 0700) != 0 || g_chmod(path.c_str(), 0700) != 0)
    return R::failure("profile: cannot create " + path + ": " + std::strerror(errno));
  return path;
}

}  // namespace appshell
