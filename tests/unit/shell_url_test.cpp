/*
 * Tests appshell's URL, origin, localhost-name and version readers, mostly from case tables.
 * parse_url must give the scheme and the host in lower case, keep the text exactly as given, and
 * refuse what it cannot read. is_local_origin accepts only the appshell scheme on host localhost
 * with no port. is_localhost_name accepts localhost and names under it, but not addresses.
 * parse_version accepts only major.minor.patch, with optional pre-release and build parts.
 */
#include <gtest/gtest.h>

#include "appshell/app_context.h"
#include "appshell/url.h"

TEST(ParseUrl, SchemeHostAndText) {
  struct Case {
    const char* text;
    const char* scheme;
    std::optional<std::string> host;
  } cases[] = {
      {"https://Example.COM/A?b#C", "https", "example.com"},
      {"HTTP://localhost:8080/", "http", "localhost"},
      {"mailto:someone@example.com", "mailto", std::nullopt},
      {"file:///etc/hosts", "file", std::nullopt},
      {"about:blank", "about", std::nullopt},
      {"http://[::1]:80/", "http", "[::1]"},
      {"appshell://localhost/index.html", "appshell", "localhost"},
      // A "%" that starts no escape is kept by the web view, so it is read here too.
      {"http://Example.COM/x%zz", "http", "example.com"},
      {"https://example.com/?q=%", "https", "example.com"},
      {"https://example.com/#%", "https", "example.com"},
      {"http://u%zz:p%@localhost/a%", "http", "localhost"},
      {"data:text/html,100% sicher", "data", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto url = appshell::parse_url(c.text);
    ASSERT_TRUE(url) << c.text;
    EXPECT_EQ(url->scheme, c.scheme) << c.text;
    EXPECT_EQ(url->host, c.host) << c.text;
    EXPECT_EQ(url->text, c.text);
  }
  // The last: a host that holds a zero byte once decoded.
  for (const char* unreadable : {"", "no scheme here", "http://example.com:99999/", "foo://a%00b/"})
    EXPECT_FALSE(appshell::parse_url(unreadable)) << unreadable;
}

// The host must match exactly: "localhost.evil" and "localhost:1" are refused, and so is localhost
// under http or as a subdomain of appshell.
TEST(LocalOrigin, OnlyTheShellsOwnOrigin) {
  for (const char* local : {"appshell://localhost", "appshell://localhost/", "appshell://localhost/a/b?c#d"})
    EXPECT_TRUE(appshell::is_local_origin(local)) << local;
  for (const char* remote : {"", "appshell://localhost.evil/", "appshell://localhost:1/", "appshell://other/",
                             "http://localhost/", "https://appshell.localhost/", "about:blank"})
    EXPECT_FALSE(appshell::is_local_origin(remote)) << remote;
}

// The name needs a non-empty label before ".localhost", so ".localhost", "xlocalhost" and a
// trailing dot are all refused.
TEST(LocalhostName, LocalhostAndNamesUnderIt) {
  for (const char* local : {"localhost", "app.localhost", "a.b.localhost"})
    EXPECT_TRUE(appshell::is_localhost_name(local)) << local;
  // Names only: the loopback addresses are not names of the local machine.
  for (const char* other : {"", ".localhost", "xlocalhost", "localhost.evil.com", "localhost.", "127.0.0.1", "[::1]"})
    EXPECT_FALSE(appshell::is_localhost_name(other)) << other;
}

// There must be exactly three numeric parts with no leading zero ("01.0.0" fails). A "-" or "+"
// must be followed by text, and nothing may come before the major number.
TEST(ParseVersion, SemanticVersions) {
  const auto v = appshell::parse_version("1.0.0");
  ASSERT_TRUE(v);
  EXPECT_EQ(v.value().major, 1u);
  EXPECT_EQ(v.value().minor, 0u);
  EXPECT_EQ(v.value().patch, 0u);
  EXPECT_TRUE(v.value().pre_release.empty());
  EXPECT_TRUE(v.value().build_metadata.empty());
  const auto full = appshell::parse_version("2.10.3-beta.1+build.5");
  ASSERT_TRUE(full);
  EXPECT_EQ(full.value().pre_release, "beta.1");
  EXPECT_EQ(full.value().build_metadata, "build.5");
  for (const char* bad : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.0.x", "1.0.0-", "1.0.0+", "-1.0.0"})
    EXPECT_FALSE(appshell::parse_version(bad)) << bad;
}
