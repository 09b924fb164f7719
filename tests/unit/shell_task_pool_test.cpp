// The worker pool: bounded threads, work in call order, queueing that never waits, and a start failure that
// refuses the work instead of ending the process.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <vector>

#include "appshell/async.h"
#include "thread_start_limit.h"
#include "time_limit.h"

namespace {

using namespace std::chrono_literals;

TEST(TaskPool, RunsEveryTaskWithAtMostItsThreadsAtOnce) {
  constexpr int kTasks = 200;
  std::atomic<int> running = 0, most = 0, done = 0;
  std::promise<void> all_done;
  {
    appshell::TaskPool pool(3);
    for (int i = 0; i < kTasks; ++i)
      ASSERT_TRUE(pool.spawn([&, i] {
        const int now = ++running;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        // The first task stays until another runs beside it: with work waiting, more than one thread takes it.
        const auto give_up = std::chrono::steady_clock::now() + time_limit(30s);
        while (i == 0 && most < 2 && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(1ms);
        --running;
        if (++done == kTasks) all_done.set_value();
      }));
  }  // the pool goes only once its queue has run
  ASSERT_EQ(all_done.get_future().wait_for(0s), std::future_status::ready);
  EXPECT_EQ(done, kTasks);
  EXPECT_LE(most, 3);
  EXPECT_GE(most, 2);
}

TEST(TaskPool, OneWorkerRunsTasksInCallOrderAndQueueingNeverWaitsForIt) {
  appshell::TaskPool pool(1);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::mutex mutex;
  std::vector<int> order;
  std::promise<void> last;
  ASSERT_TRUE(pool.spawn([released] { released.wait(); }));
  // The only worker is blocked: had spawn to wait for it, this loop would never end.
  for (int i = 0; i < 1000; ++i)
    ASSERT_TRUE(pool.spawn([&, i] {
      std::lock_guard lock(mutex);
      order.push_back(i);
      if (i == 999) last.set_value();
    }));
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(order.empty());
  }
  release.set_value();
  ASSERT_EQ(last.get_future().wait_for(time_limit(30s)), std::future_status::ready);
  std::lock_guard lock(mutex);
  ASSERT_EQ(order.size(), 1000u);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

// In a child process of its own, whose address space holds no further thread stack.
class TaskPoolWithoutThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PEMBLO_ADDRESS_SPACE_CAP_WORKS) GTEST_SKIP() << "the address-space cap does not work under AddressSanitizer";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
};

TEST_F(TaskPoolWithoutThreads, RefusesWorkWhenNoWorkerCanStartAndTheProcessLives) {
  EXPECT_EXIT(
      {
        appshell::TaskPool pool(4);
        if (!forbid_new_threads()) std::exit(2);
        bool ran = false;
        const bool queued = pool.spawn([&ran] { ran = true; });
        std::exit(!queued && !ran ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(TaskPoolWithoutThreads, QueuesForTheRunningWorkerWhenNoMoreCanStart) {
  EXPECT_EXIT(
      {
        appshell::TaskPool pool(4);
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::promise<void> second;
        if (!pool.spawn([released] { released.wait(); })) std::exit(3);
        if (!forbid_new_threads()) std::exit(2);
        if (!pool.spawn([&second] { second.set_value(); })) std::exit(4);
        release.set_value();
        std::exit(second.get_future().wait_for(time_limit(30s)) == std::future_status::ready ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
