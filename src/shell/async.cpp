#include "appshell/async.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace appshell {
namespace {

struct Task {
  std::function<void()> work;
  TaskPool::Failed failed;
};

// The one boundary of every worker: nothing a task throws leaves it, and its call hears what went wrong.
void run_task(Task& task) noexcept {
  try {
    task.work();
  } catch (...) {
    try {
      task.failed(exception_text(std::current_exception()));
    } catch (...) {
      // Not even the answer could be made (out of memory again): the worker goes on all the same.
    }
  }
}

}  // namespace

std::string exception_text(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "an unknown failure";
  }
}

struct TaskPool::State {
  explicit State(std::size_t max) : max_threads(max) { workers.reserve(max); }

  const std::size_t max_threads;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Task> queue;
  std::vector<std::thread> workers;
  std::size_t idle = 0;  // workers waiting for work
  bool closing = false;
};

void TaskPool::work_loop(State& state) {
  std::unique_lock lock(state.mutex);
  for (;;) {
    ++state.idle;
    state.wake.wait(lock, [&] { return !state.queue.empty() || state.closing; });
    --state.idle;
    if (state.queue.empty()) return;
    Task task = std::move(state.queue.front());
    state.queue.pop_front();
    lock.unlock();
    run_task(task);
    task = {};  // what the task owned goes before the lock is taken again
    lock.lock();
  }
}

TaskPool::TaskPool(std::size_t max_threads) : state_(std::make_unique<State>(max_threads)) {}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(state_->mutex);
    state_->closing = true;
  }
  state_->wake.notify_all();
  for (std::thread& worker : state_->workers) worker.join();
}

void TaskPool::spawn(std::function<void()> work, Failed failed) {
  State& state = *state_;
  std::optional<Task> refused;  // answered after the lock is released
  {
    std::lock_guard lock(state.mutex);
    state.queue.push_back({std::move(work), std::move(failed)});
    // Every queued task needs a worker of its own: the idle ones each take one, the rest wait for a new thread.
    if (state.queue.size() > state.idle && state.workers.size() < state.max_threads) {
      try {
        state.workers.emplace_back([&state] { work_loop(state); });
      } catch (const std::system_error&) {
        // A running worker will come to the task in its turn; with none, nothing ever would.
        if (state.workers.empty()) {
          refused.emplace(std::move(state.queue.back()));
          state.queue.pop_back();
        }
      }
    }
    if (!refused) state.wake.notify_one();
  }
  if (!refused) return;
  refused->work = nullptr;  // dropped unrun, before its call is answered
  refused->failed(kNoWorkerText);
}

}  // namespace appshell
