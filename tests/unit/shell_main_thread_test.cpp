// Work for the main thread runs on the thread that turns the main loop and nowhere else: not on the worker that hands
// it over while no loop runs, and not at all once the loop has ended for good.
#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "appshell/main_thread.h"

namespace {

// Turns the main context on this thread until `done` holds, or gives up after a generous while.
bool turn_main_context_until(const std::function<bool()>& done) {
  bool gave_up = false;
  const guint limit = g_timeout_add_seconds(
      30,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &gave_up);
  while (!done() && !gave_up) g_main_context_iteration(nullptr, TRUE);
  if (!gave_up) g_source_remove(limit);
  return !gave_up;
}

TEST(RunOnMain, WorkHandedOverWhileNoLoopRunsWaitsForTheLoopThread) {
  const std::thread::id main = std::this_thread::get_id();
  std::atomic<int> ran = 0;
  std::vector<std::thread::id> ran_on(3);
  std::vector<int> order;
  const auto work = [&](int i) {
    return [&, i] {
      ran_on[i] = std::this_thread::get_id();
      order.push_back(i);
      ++ran;
    };
  };
  // From a worker while the main context is free: it must not take the context and run the work itself.
  std::thread([&] {
    appshell::run_on_main(work(0));
    appshell::run_on_main(work(1));
  }).join();
  // From this thread, which turns no loop yet: the work waits for it.
  appshell::run_on_main(work(2));
  EXPECT_EQ(ran, 0);

  ASSERT_TRUE(turn_main_context_until([&] { return ran == 3; }));
  for (const std::thread::id& thread : ran_on) EXPECT_EQ(thread, main);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(RunOnMain, WhileTheLoopTurnsItsThreadRunsWorkAtOnceAndWorkersQueueToIt) {
  struct Run {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    bool at_once = false;
    std::atomic<bool> worker_work_ran = false;
    std::thread::id worker_work_on;
    std::thread worker;
  } run;
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto& run = *static_cast<Run*>(data);
        bool ran = false;
        appshell::run_on_main([&ran] { ran = true; });
        run.at_once = ran;
        run.worker = std::thread([&run] {
          appshell::run_on_main([&run] {
            run.worker_work_on = std::this_thread::get_id();
            run.worker_work_ran = true;
            g_main_loop_quit(run.loop);
          });
        });
        return G_SOURCE_REMOVE;
      },
      &run);
  const guint limit = g_timeout_add_seconds(
      30,
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      run.loop);
  g_main_loop_run(run.loop);
  run.worker.join();
  if (run.worker_work_ran) g_source_remove(limit);
  g_main_loop_unref(run.loop);

  EXPECT_TRUE(run.at_once);
  ASSERT_TRUE(run.worker_work_ran);
  EXPECT_EQ(run.worker_work_on, std::this_thread::get_id());
}

// The exit code of a process whose main loop has ended for good while work for it was queued, and whose workers
// and main thread hand over more afterwards: 0 when none of it ran, none of it was destroyed (what it holds is the
// main thread's to let go) and nobody waited for it.
int hand_over_work_after_the_loop_ended() {
  std::atomic<int> ran = 0, destroyed = 0;
  // Each piece of work holds a probe that counts its own destruction.
  const auto work = [&] {
    return [&ran, probe = std::shared_ptr<void>(nullptr, [&destroyed](void*) { ++destroyed; })] { ++ran; };
  };
  std::thread([&] { appshell::run_on_main(work()); }).join();  // queued while the loop could still come
  appshell::end_main_thread_work();
  std::thread([&] { appshell::run_on_main(work()); }).join();  // a worker's late answer
  appshell::run_on_main(work());                               // and one on the main thread itself
  // Whoever turns the main context now finds nothing to run.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  return ran == 0 && destroyed == 0 ? 0 : 1;
}

TEST(RunOnMainDeathTest, AfterTheLoopHasEndedWorkNeitherRunsNorIsDestroyed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(hand_over_work_after_the_loop_ended()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
