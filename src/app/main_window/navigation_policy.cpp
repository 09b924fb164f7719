#include "navigation_policy.h"

#include <array>
#include <string_view>

namespace {

// Content the window may always show: its own pages and inert local content.
constexpr std::array<std::string_view, 5> kInertSchemes = {"appshell", "asset", "about", "blob", "data"};

bool is_localhost(std::string_view host) {
  constexpr std::string_view name = "localhost", suffix = ".localhost";
  return host == name || (host.size() > suffix.size() && host.ends_with(suffix));
}

}  // namespace

bool navigation_policy(const appshell::Url& target, const OpenInBrowser& open_in_browser) {
  for (std::string_view scheme : kInertSchemes)
    if (target.scheme == scheme) return true;
  if (!target.host) return true;
  if (is_localhost(*target.host)) return true;
  if (target.scheme == "http" || target.scheme == "https") {
    open_in_browser(target.text);
    return false;
  }
  return true;
}
