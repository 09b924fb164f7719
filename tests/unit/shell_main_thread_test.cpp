// Work for the main thread runs on the thread that turns the main loop and nowhere else: not on the worker that hands
// it over while no loop runs, and not at all once the process is ending.
#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "appshell/main_thread.h"
#include "appshell/process_end.h"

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

// Ends the process the way a run ends, with work for the main thread queued by a worker and by the main thread
// itself, an exit handler and a static with a destructor in place, and one line waiting in a fully buffered stderr.
[[noreturn]] void end_with_work_queued() {
  static struct Probe {
    Probe() = default;
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;
    ~Probe() { std::fputs("a static destructor ran\n", stderr); }
  } probe;
  std::atexit([] { std::fputs("an exit handler ran\n", stderr); });
  std::thread([] { appshell::run_on_main([] { std::fputs("work from a worker ran\n", stderr); }); }).join();
  appshell::run_on_main([] { std::fputs("work from the main thread ran\n", stderr); });
  static char buffer[256];
  std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
  std::fputs("the last line\n", stderr);
  appshell::end_process(3);
}

// The line reaches the stream, the status is the one given, and nothing else runs: workers may still be inside
// their calls, and what they hand over is never run.
TEST(EndProcessDeathTest, FlushesTheStreamsAndRunsNothingMore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(end_with_work_queued(), ::testing::ExitedWithCode(3), "^the last line\n$");
}

}  // namespace
