// The worker pool: bounded threads, work in call order, queueing that never waits, a start failure that refuses
// the work instead of ending the process, and tasks that throw without ending their worker.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "appshell/async.h"
#include "thread_start_limit.h"
#include "time_limit.h"

namespace {

using namespace std::chrono_literals;

// For tasks whose call must never fail.
void unexpected_failure(std::string_view reason) { ADD_FAILURE() << "a task failed: " << reason; }

TEST(TaskPool, RunsEveryTaskWithAtMostItsThreadsAtOnce) {
  constexpr int kTasks = 200;
  std::atomic<int> running = 0, most = 0, done = 0;
  std::promise<void> all_done;
  {
    appshell::TaskPool pool(3);
    for (int i = 0; i < kTasks; ++i)
      pool.spawn(
          [&, i] {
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
          },
          unexpected_failure);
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
  pool.spawn([released] { released.wait(); }, unexpected_failure);
  // The only worker is blocked: had spawn to wait for it, this loop would never end.
  for (int i = 0; i < 1000; ++i)
    pool.spawn(
        [&, i] {
          std::lock_guard lock(mutex);
          order.push_back(i);
          if (i == 999) last.set_value();
        },
        unexpected_failure);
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
        std::string refusal;
        std::thread::id refused_on;
        pool.spawn([&ran] { ran = true; },
                   [&](std::string_view reason) {
                     refusal = reason;
                     refused_on = std::this_thread::get_id();
                   });
        // Refused before spawn returned, on the calling thread.
        std::exit(!ran && refusal == appshell::kNoWorkerText && refused_on == std::this_thread::get_id() ? 0 : 1);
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
        const auto no_refusal = [](std::string_view) { std::exit(3); };
        pool.spawn([released] { released.wait(); }, no_refusal);
        if (!forbid_new_threads()) std::exit(2);
        pool.spawn([&second] { second.set_value(); }, no_refusal);
        release.set_value();
        std::exit(second.get_future().wait_for(time_limit(30s)) == std::future_status::ready ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Whatever a task throws, its call is answered with a text on the worker, and that same worker runs the next task.
TEST(TaskPool, ATaskThatThrowsAnswersItsCallAndItsWorkerGoesOn) {
  struct Case {
    const char* what;
    std::function<void()> work;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"out of memory", [] { throw std::bad_alloc(); }, "out of memory"},
      {"an array too long", [] { throw std::bad_array_new_length(); }, "out of memory"},
      {"a standard exception", [] { throw std::runtime_error("the disk is gone"); }, "the disk is gone"},
      {"anything else", [] { throw 42; }, "an unknown failure"},
  };
  appshell::TaskPool pool(1);
  std::mutex mutex;
  std::vector<std::string> reasons;
  std::vector<std::thread::id> threads;
  const auto record = [&](std::string_view reason) {
    std::lock_guard lock(mutex);
    reasons.emplace_back(reason);
    threads.push_back(std::this_thread::get_id());
  };
  for (const Case& c : cases) pool.spawn(c.work, record);
  // A failure that cannot even be answered does not end the worker either.
  pool.spawn([] { throw std::bad_alloc(); }, [](std::string_view) { throw std::bad_alloc(); });
  std::promise<std::thread::id> next;
  pool.spawn([&next] { next.set_value(std::this_thread::get_id()); }, unexpected_failure);
  auto ran = next.get_future();
  ASSERT_EQ(ran.wait_for(30s), std::future_status::ready);
  const std::thread::id worker = ran.get();

  std::lock_guard lock(mutex);
  ASSERT_EQ(reasons.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(reasons[i], cases[i].reason) << cases[i].what;
    EXPECT_EQ(threads[i], worker) << cases[i].what;
  }
}

// With several workers throwing at once, each throw reaches the failure of its own task, and only that one.
TEST(TaskPool, EveryThrowReachesTheFailureOfItsOwnTask) {
  constexpr int kTasks = 200;
  std::mutex mutex;
  std::vector<int> failed;
  {
    appshell::TaskPool pool(4);
    for (int i = 0; i < kTasks; ++i)
      pool.spawn(
          [i] {
            if (i % 2) throw std::runtime_error(std::to_string(i));
          },
          [&, i](std::string_view reason) {
            std::lock_guard lock(mutex);
            EXPECT_EQ(reason, std::to_string(i));
            failed.push_back(i);
          });
  }  // the pool goes only once its queue has run
  std::sort(failed.begin(), failed.end());
  ASSERT_EQ(failed.size(), kTasks / 2u);
  for (int k = 0; k < kTasks / 2; ++k) EXPECT_EQ(failed[k], 2 * k + 1);
}

}  // namespace
