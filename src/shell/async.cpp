#include "appshell/async.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace appshell {

struct TaskPool::State {
  explicit State(std::size_t max) : max_threads(max) { workers.reserve(max); }

  const std::size_t max_threads;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> queue;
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
    std::function<void()> work = std::move(state.queue.front());
    state.queue.pop_front();
    lock.unlock();
    work();
    work = nullptr;  // what the task owned goes before the lock is taken again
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

bool TaskPool::spawn(std::function<void()> work) {
  State& state = *state_;
  std::function<void()> refused;  // dropped after the lock is released
  {
    std::lock_guard lock(state.mutex);
    state.queue.push_back(std::move(work));
    // Every queued task needs a worker of its own: the idle ones each take one, the rest wait for a new thread.
    if (state.queue.size() > state.idle && state.workers.size() < state.max_threads) {
      try {
        state.workers.emplace_back([&state] { work_loop(state); });
      } catch (const std::system_error&) {
        // A running worker will come to the task in its turn; with none, nothing ever would.
        if (state.workers.empty()) {
          refused = std::move(state.queue.back());
          state.queue.pop_back();
        }
      }
    }
    if (!refused) state.wake.notify_one();
  }
  return !refused;
}

}  // namespace appshell
