#include <gtest/gtest.h>

#include "dispatch_command.h"
#include "portal_config.h"

namespace {

appshell::CommandRequest request_named(std::string name) {
  return appshell::CommandRequest{std::move(name), nlohmann::json::object(), {}, appshell::Responder([](bool, std::string) {})};
}

TEST(DispatchCommand, DeclinesOtherNames) {
  for (const char* name : {"BW_FETCH", "Bw_fetch", "bw_fetc", "bw_fetch ", "", "plugin:shell|open"}) {
    EXPECT_FALSE(dispatch_command(request_named(name))) << name;
  }
}

TEST(PortalConfig, TestBuildUsesTheLoopbackPortal) {
  EXPECT_EQ(PORTAL_BASE_URL, "https://localhost:47443/");
  EXPECT_NE(PORTAL_ROOT_STORE.find("-----BEGIN CERTIFICATE-----"), std::string_view::npos);
}

}  // namespace
