#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace appshell {

// A navigation target as the navigation hook sees it.
struct Url {
  std::string scheme;               // lower case, without ":"
  std::optional<std::string> host;  // none for an address without host; domain names in lower case
  std::string text;                 // the full serialised address
};

// Read as leniently as the web view reads addresses (a "%" that starts no escape stays as it is); nothing for a
// text that is still not an absolute URL.
std::optional<Url> parse_url(std::string_view text);

// Whether a page address is on the application-local origin appshell://localhost.
bool is_local_origin(std::string_view page_uri);

// Whether a parsed host names the local machine: exactly "localhost", or a longer name ending in ".localhost". Names
// only: a numeric loopback address such as 127.0.0.1 or [::1] is not one.
bool is_localhost_name(std::string_view host);

}  // namespace appshell
