/*
 * Checks navigation_policy against a table of targets. Each target is parsed with
 * appshell::parse_url and handed to the policy with a callback that records what it passes on. The
 * test then compares the returned verdict and the recorded URLs. Local and non-web schemes, and
 * localhost or its subdomains over http and https, stay in the web view. Other http and https
 * hosts are refused and handed on unchanged, with case and malformed percent escapes kept.
 */
#include <gtest/gtest.h>

#include <vector>

#include "main_window/navigation_policy.h"

TEST(NavigationPolicy, Table) {
  // Each row pairs a URL with its verdict and with what the callback must receive; a null opened
  // means the callback must not run at all.
  struct Case {
    const char* target;
    bool allowed;
    const char* opened;  // what reaches the default browser, if anything
  } cases[] = {
      {"appshell://localhost/", true, nullptr},
      {"appshell://localhost/pemblo-velmora/index.html", true, nullptr},
      {"about:blank", true, nullptr},
      {"data:text/html,hi", true, nullptr},
      {"blob:appshell://localhost/1234", true, nullptr},
      {"asset://localhost/x", true, nullptr},
      {"mailto:someone@example.com", true, nullptr},
      {"tel:+4930123", true, nullptr},
      {"file:///etc/hosts", true, nullptr},
      {"http://localhost:5173/dev", true, nullptr},
      {"https://localhost/", true, nullptr},
      {"http://app.localhost/", true, nullptr},
      {"https://a.b.localhost:8443/x", true, nullptr},
      {"HTTPS://EXAMPLE.com/Pfad?q=1#Teil", false, "HTTPS://EXAMPLE.com/Pfad?q=1#Teil"},
      {"https://example.com/", false, "https://example.com/"},
      {"http://xlocalhost/", false, "http://xlocalhost/"},
      {"http://localhost.evil.com/", false, "http://localhost.evil.com/"},
      {"http://127.0.0.1:8080/", false, "http://127.0.0.1:8080/"},
      {"http://[::1]/", false, "http://[::1]/"},
      {"http://127.0.0.1:8080/x%zz", false, "http://127.0.0.1:8080/x%zz"},
      {"https://example.com/?q=%", false, "https://example.com/?q=%"},
      {"https://example.com/#%", false, "https://example.com/#%"},
      {"http://localhost:5173/x%zz?q=%#%", true, nullptr},
      {"data:text/html,100%", true, nullptr},
      {"ftp://example.com/file", true, nullptr},
      {"ws://example.com/socket", true, nullptr},
  };
  for (const auto& c : cases) {
    const auto url = appshell::parse_url(c.target);
    ASSERT_TRUE(url) << c.target;
    std::vector<std::string> opened;
    // The callback only collects, so handing a refused URL on twice also fails the row, because
    // the expected list then holds exactly one entry.
    EXPECT_EQ(navigation_policy(*url, [&](const std::string& u) { opened.push_back(u); }), c.allowed) << c.target;
    EXPECT_EQ(opened, c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{}) << c.target;
  }
}
