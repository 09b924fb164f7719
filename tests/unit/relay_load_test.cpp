// Many calls at once: every one answered correctly while the main loop keeps turning.
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "appshell/async.h"
#include "relay/bw_fetch.h"
#include "relay_call.h"
#include "relay_fake_portal.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCalls = 100;

// Holds every answer back until all calls have arrived: calls that ran one after another would never get there.
class Barrier {
 public:
  bool arrive_and_wait() {
    std::unique_lock lock(mutex_);
    if (++arrived_ == kCalls) all_.notify_all();
    return all_.wait_for(lock, std::chrono::seconds(15), [this] { return arrived_ >= kCalls; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable all_;
  int arrived_ = 0;
};

// What the main loop sees: the calls it starts, one per turn, the answers, and how often it got to turn.
struct MainLoopView {
  std::string base;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  int started = 0;
  int ticks = 0;
  Clock::time_point last_tick = Clock::now();
  Clock::duration longest_gap{};
  std::mutex mutex;  // answers arrive on workers
  std::vector<std::pair<int, relay_call::Outcome>> outcomes;
  appshell::TaskPool workers{kCalls};  // every call needs a worker of its own to reach the barrier

  ~MainLoopView() { g_main_loop_unref(loop); }

  std::size_t answered() {
    std::lock_guard lock(mutex);
    return outcomes.size();
  }
};

gboolean start_one_call(gpointer data) {
  auto& view = *static_cast<MainLoopView*>(data);
  const int i = view.started++;
  nlohmann::json args = {{"url", view.base + "api/" + std::to_string(i)}, {"method", "GET"}};
  appshell::Responder responder([&view, i](bool ok, std::string text) {
    std::lock_guard lock(view.mutex);
    view.outcomes.push_back({i, {true, ok, std::move(text)}});
  });
  view.workers.spawn([request = appshell::CommandRequest{"bw_fetch", args, {}, responder},
                      base = view.base] { bw_fetch(request, base); },
                     [responder](std::string_view reason) { responder.reject(std::string(reason)); });
  return view.started < kCalls ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

gboolean tick(gpointer data) {
  auto& view = *static_cast<MainLoopView*>(data);
  const auto now = Clock::now();
  view.longest_gap = std::max(view.longest_gap, now - view.last_tick);
  view.last_tick = now;
  ++view.ticks;
  if (view.answered() < static_cast<std::size_t>(kCalls)) return G_SOURCE_CONTINUE;
  g_main_loop_quit(view.loop);
  return G_SOURCE_REMOVE;
}

TEST(RelayUnderLoad, HundredConcurrentCallsAllAnsweredWhileTheMainLoopTurns) {
  Barrier barrier;
  fake_portal::Server portal([&barrier](const fake_portal::Request& request) {
    if (!barrier.arrive_and_wait()) return fake_portal::Reply{503, {}, "not all calls arrived together"};
    return fake_portal::Reply{200, {{"X-Target", request.target}}, "answer for " + request.target};
  });

  MainLoopView view;
  view.base = portal.base_url();
  g_idle_add(start_one_call, &view);
  g_timeout_add(5, tick, &view);
  const guint limit = g_timeout_add_seconds(
      25,
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      view.loop);
  g_main_loop_run(view.loop);
  g_source_remove(limit);

  std::lock_guard lock(view.mutex);
  ASSERT_EQ(view.outcomes.size(), static_cast<std::size_t>(kCalls));
  std::vector<bool> seen(kCalls, false);
  for (const auto& [i, outcome] : view.outcomes) {
    ASSERT_TRUE(outcome.ok) << outcome.text;
    const relay_call::Reply reply = relay_call::parse(outcome);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.body, "answer for /api/" + std::to_string(i));
    EXPECT_EQ(reply.headers.value("x-target", ""), "/api/" + std::to_string(i));
    seen[i] = true;
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), kCalls);
  EXPECT_EQ(portal.connections(), kCalls);  // a connection of its own for every call
  // The loop kept turning while all calls were in flight; generous, as thread start-up on a loaded CI machine is slow.
  EXPECT_GT(view.ticks, 3);
  EXPECT_LT(view.longest_gap, std::chrono::seconds(1));
}

}  // namespace
