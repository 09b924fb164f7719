#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "desktop_script.h"
#include "portal_config.h"

namespace {

std::string source_text() {
  std::ifstream in(DESKTOP_SCRIPT_SOURCE, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DesktopScript, NamesThePortalOfTheRelayWithoutItsTrailingSlash) {
  std::string origin(PORTAL_BASE_URL.substr(0, PORTAL_BASE_URL.size() - 1));
  std::string script = desktop_adaptation_script();
  EXPECT_NE(script.find("var BW = '" + origin + "';"), std::string::npos);
  EXPECT_EQ(script.find("@PORTAL_ORIGIN@"), std::string::npos);
}

TEST(DesktopScript, IsTheSourceFileByteForByteApartFromThePortal) {
  std::string expected = source_text();
  ASSERT_FALSE(expected.empty());
  std::string token = "@PORTAL_ORIGIN@";
  expected.replace(expected.find(token), token.size(), PORTAL_BASE_URL.substr(0, PORTAL_BASE_URL.size() - 1));
  EXPECT_EQ(desktop_adaptation_script(), expected);
}

}  // namespace
