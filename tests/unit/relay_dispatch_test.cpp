/*
 * Checks that dispatch_command claims only the exact name bw_fetch and leaves other requests
 * unanswered, answers bw_fetch from a worker, and still takes the call and answers with a failure
 * text when no thread can start. request_named gives each request a responder that fulfils a
 * promise, so a test waits on its future. The last test checks the test build's portal base URL
 * and that its root store holds a PEM certificate.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "relay/dispatch_command.h"
#include "relay/portal_config.h"
#include "thread_start_limit.h"
#include "time_limit.h"

namespace {

using Answer = std::pair<bool, std::string>;

// A null answer pointer makes a responder that records nothing, for requests that must stay
// unanswered.
appshell::CommandRequest request_named(std::string name, nlohmann::json args, std::promise<Answer>* answer) {
  return appshell::CommandRequest{
      std::move(name), std::move(args), {}, appshell::Responder([answer](bool ok, std::string text) {
        if (answer) answer->set_value({ok, std::move(text)});
      })};
}

TEST(DispatchCommand, DeclinesEveryOtherNameUnanswered) {
  using namespace std::string_literals;
  // Near misses in case, length, a trailing space or an embedded NUL byte, which the s suffix
  // keeps in the string, plus the empty name and another command's name.
  for (const std::string& name :
       {"BW_FETCH"s, "Bw_fetch"s, "bw_fetc"s, "bw_fetch "s, "bw_fetch\0"s, ""s, "plugin:shell|open"s}) {
    appshell::CommandRequest request = request_named(name, nlohmann::json::object(), nullptr);
    const appshell::Responder responder = request.responder;
    EXPECT_FALSE(dispatch_command(std::move(request))) << name;
    EXPECT_FALSE(responder.settled()) << name;
  }
}

TEST(DispatchCommand, TakesBwFetchAndAnswersFromAWorker) {
  std::promise<Answer> answer;
  std::future<Answer> answered = answer.get_future();
  nlohmann::json args = {{"url", "https://elsewhere.example/api"}, {"method", "GET"}};
  EXPECT_TRUE(dispatch_command(request_named("bw_fetch", args, &answer)));
  ASSERT_EQ(answered.wait_for(time_limit(std::chrono::seconds(10))), std::future_status::ready);
  EXPECT_EQ(answered.get(), Answer(false, "nicht erlaubt"));
}

// The exit code of a process that dispatches one call after no further thread can start: 0 when the call was
// taken and refused with a text.
int dispatch_without_threads() {
  // Exit code 2 means the thread limit could not be set, kept apart from 1 for a wrong answer.
  if (!forbid_new_threads()) return 2;
  std::promise<Answer> answer;
  nlohmann::json args = {{"url", "https://elsewhere.example/api"}, {"method", "GET"}};
  const bool taken = dispatch_command(request_named("bw_fetch", args, &answer));
  const Answer refused(false, "command bw_fetch failed: no worker thread could be started");
  return taken && answer.get_future().get() == refused ? 0 : 1;
}

TEST(DispatchCommand, RejectsTheCallWhenNoWorkerCanStartAndTheProgramGoesOn) {
  if (!PEMBLO_ADDRESS_SPACE_CAP_WORKS) GTEST_SKIP() << "the address-space cap does not work under AddressSanitizer";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The thread limit is set only inside the death test's child; the "threadsafe" style starts that
  // child by re-running the test binary rather than forking this threaded process.
  EXPECT_EXIT(std::exit(dispatch_without_threads()), ::testing::ExitedWithCode(0), "");
}

TEST(PortalConfig, TestBuildUsesTheLoopbackPortal) {
  EXPECT_EQ(kPortalBaseUrl, PEMBLO_TEST_PORTAL_BASE_URL);
  EXPECT_NE(kPortalRootStore.find("-----BEGIN CERTIFICATE-----"), std::string_view::npos);
}

}  // namespace
