/*
 * Parses version text of the form major.minor.patch, with optional -pre-release and +build parts,
 * into a Version, and turns an application identifier into its icon resource path.
 */
#include "appshell/app_context.h"

#include <algorithm>
#include <charconv>

namespace appshell {
namespace {

bool parse_number(std::string_view text, std::uint64_t& out) {
  // A lone 0 passes but 01 fails; from_chars must consume all of the text, so -1, 1a and values
  // past 64 bits fail too.
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

Result<Version> parse_version(std::string_view text) {
  const auto fail = [&] { return Result<Version>::failure("invalid version: \"" + std::string(text) + "\""); };
  Version version;
  std::string_view core = text;
  // Build metadata is cut off first, so a dash inside it, as in 1.0.0+build-7, is not taken for
  // the start of a pre-release.
  if (const auto plus = core.find('+'); plus != std::string_view::npos) {
    version.build_metadata = core.substr(plus + 1);
    if (version.build_metadata.empty()) return fail();
    core = core.substr(0, plus);
  }
  if (const auto dash = core.find('-'); dash != std::string_view::npos) {
    version.pre_release = core.substr(dash + 1);
    if (version.pre_release.empty()) return fail();
    core = core.substr(0, dash);
  }
  const auto dot1 = core.find('.');
  const auto dot2 = dot1 == std::string_view::npos ? dot1 : core.find('.', dot1 + 1);
  if (dot2 == std::string_view::npos) return fail();
  if (!parse_number(core.substr(0, dot1), version.major) ||
      !parse_number(core.substr(dot1 + 1, dot2 - dot1 - 1), version.minor) ||
      !parse_number(core.substr(dot2 + 1), version.patch))
    return fail();
  return version;
}

std::string icon_resource_path(std::string_view identifier) {
  std::string path = "/" + std::string(identifier) + "/icons";
  // org.example.App becomes /org/example/App/icons.
  std::ranges::replace(path, '.', '/');
  return path;
}

}  // namespace appshell
