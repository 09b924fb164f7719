// Many calls at once: every one answered correctly, and the main loop turns while all of them are out.
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "appshell/async.h"
#include "relay/bw_fetch.h"
#include "relay_call.h"
#include "relay_fake_portal.h"
#include "time_limit.h"

namespace {

using namespace std::chrono_literals;
constexpr int kCalls = 100;

// Holds every answer back until all calls have arrived and the main loop has turned since: calls that ran one
// after another, or a main loop that stood still while they were out, never get their answers.
class Barrier {
 public:
  // On the portal's side: true once the answers are let go, false if they were not in time.
  bool arrive_and_wait() {
    std::unique_lock lock(mutex_);
    ++arrived_;
    return released_.wait_until(lock, give_up_, [this] { return let_go_; });
  }

  // On the main loop, at every turn: lets the answers go once every call has arrived.
  void let_go_when_all_arrived() {
    std::lock_guard lock(mutex_);
    if (arrived_ < kCalls) return;
    let_go_ = true;
    released_.notify_all();
  }

 private:
  const std::chrono::steady_clock::time_point give_up_ = std::chrono::steady_clock::now() + time_limit(15s);
  std::mutex mutex_;
  std::condition_variable released_;
  int arrived_ = 0;
  bool let_go_ = false;
};

// What the main loop sees: the calls it starts, one per turn, and the answers.
struct MainLoopView {
  explicit MainLoopView(Barrier& barrier) : barrier(barrier) {}
  ~MainLoopView() { g_main_loop_unref(loop); }

  Barrier& barrier;
  std::string base;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  int started = 0;
  std::mutex mutex;  // answers arrive on workers
  std::vector<std::pair<int, relay_call::Outcome>> outcomes;
  appshell::TaskPool workers{kCalls};  // every call needs a worker of its own to reach the barrier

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

gboolean turn(gpointer data) {
  auto& view = *static_cast<MainLoopView*>(data);
  view.barrier.let_go_when_all_arrived();
  if (view.answered() < static_cast<std::size_t>(kCalls)) return G_SOURCE_CONTINUE;
  g_main_loop_quit(view.loop);
  return G_SOURCE_REMOVE;
}

TEST(RelayUnderLoad, HundredConcurrentCallsAllAnsweredWhileTheMainLoopTurns) {
  Barrier barrier;
  fake_portal::Server portal([&barrier](const fake_portal::Request& request) {
    if (!barrier.arrive_and_wait()) return fake_portal::Reply{503, {}, "the answers were never let go"};
    return fake_portal::Reply{200, {{"X-Target", request.target}}, "answer for " + request.target};
  });

  MainLoopView view(barrier);
  view.base = portal.base_url();
  g_idle_add(start_one_call, &view);
  g_timeout_add(5, turn, &view);
  const guint limit = g_timeout_add_seconds(
      time_limit(25s).count(),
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
}

}  // namespace
