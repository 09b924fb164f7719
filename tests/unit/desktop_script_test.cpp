#include "desktop_script/desktop_script.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "appshell/bridge.h"
#include "appshell/permissions.h"
#include "appshell/text.h"
#include "relay/portal_config.h"

namespace {

std::string source_text() {
  std::ifstream in(DESKTOP_SCRIPT_SOURCE, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Filled {
  const char* variable;  // the script's constant
  const char* mark;      // what stands in the source file
  std::string value;     // where it comes from, seen from outside the script's own code
};

// The relay's portal without its "/", the shell's bridge function and URL-opening command, project(VERSION) as
// CMake has it, and the edition word of a Linux build.
std::vector<Filled> filled_values() {
  return {
      {"BW", "@PORTAL_ORIGIN@", std::string(kPortalBaseUrl.substr(0, kPortalBaseUrl.size() - 1))},
      {"BRIDGE", "@BRIDGE_FUNCTION@", std::string(appshell::kBridgeFunction)},
      {"OPEN_URL", "@OPEN_URL_COMMAND@",
       appshell::builtin_command_name(appshell::kUrlOpenerGroup, appshell::kOpenUrlCommand)},
      {"VERSION", "@VERSION@", PROJECT_VERSION_TEXT},
      {"EDITION", "@EDITION@", "Linux"},
  };
}

TEST(DesktopScript, ItsConstantsComeFromTheBuild) {
  const std::string script = desktop_adaptation_script();
  for (const auto& filled : filled_values()) {
    const std::string line = "var " + std::string(filled.variable) + " = '" + filled.value + "';";
    EXPECT_NE(script.find(line), std::string::npos) << line;
  }
  std::smatch left;
  EXPECT_FALSE(std::regex_search(script, left, std::regex("@[A-Z_]+@"))) << left.str();
}

TEST(DesktopScript, IsTheSourceFileByteForByteApartFromItsMarks) {
  std::string expected = source_text();
  ASSERT_FALSE(expected.empty());
  for (const auto& filled : filled_values()) {
    ASSERT_NE(expected.find(filled.mark), std::string::npos) << filled.mark;
    expected = appshell::replace_all(std::move(expected), filled.mark, filled.value);
  }
  EXPECT_EQ(desktop_adaptation_script(), expected);
}

}  // namespace
