#include "navigation_policy.h"

#include <array>
#include <string_view>

#include "appshell/app_origin.h"

namespace {

// Content the window may always show: its own pages and inert local content.
constexpr std::array<std::string_view, 5> kInertSchemes = {appshell::kAppScheme, "asset", "about", "blob", "data"};

}  // namespace

bool navigation_policy(const appshell::Url& target, const OpenInBrowser& open_in_browser) {
  for (std::string_view scheme : kInertSchemes)
    if (target.scheme == scheme) return true;
  if (!target.host) return true;
  if (appshell::is_localhost_name(*target.host)) return true;
  if (target.scheme == "http" || target.scheme == "https") {
    open_in_browser(target.text);
    return false;
  }
  return true;
}
