#include "appshell/url.h"

#include <glib.h>

#include "appshell/app_origin.h"
#include "appshell/text.h"

namespace appshell {

std::optional<Url> parse_url(std::string_view text) {
  const std::string owned(text);
  // Relaxed as the web view is: it keeps a "%" that starts no escape as it is ("/x%zz", "?q=%", "#%"), so such an
  // address is a real navigation target and must be read, not refused by a stricter grammar.
  constexpr auto flags = static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED);
  g_autoptr(GUri) uri = g_uri_parse(owned.c_str(), flags, nullptr);
  if (!uri) return std::nullopt;
  Url url{ascii_lower(g_uri_get_scheme(uri)), std::nullopt, owned};
  if (const char* host = g_uri_get_host(uri); host && *host) {
    // GUri drops the brackets of an IPv6 literal; the hook compares the bracketed form.
    const std::string name = ascii_lower(host);
    url.host = name.find(':') != std::string::npos ? "[" + name + "]" : name;
  }
  return url;
}

bool is_local_origin(std::string_view page_uri) {
  // The web view reports addresses in serialised form: scheme and host in lower case.
  constexpr std::string_view origin = kAppOrigin;
  if (!page_uri.starts_with(origin)) return false;
  const std::string_view rest = page_uri.substr(origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

bool is_localhost_name(std::string_view host) {
  constexpr std::string_view name = "localhost", suffix = ".localhost";
  return host == name || (host.size() > suffix.size() && host.ends_with(suffix));
}

}  // namespace appshell
