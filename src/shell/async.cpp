#include "appshell/async.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace appshell {

struct TaskPool::State {
  explicit State(std::size_t max) : max_threads(max) {}

  const std::size_t max_threads;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> queue;
  std::size_t threads = 0;  // started and not yet ended
  std::size_t idle = 0;     // of those, waiting for work
  bool closing = false;
};

void TaskPool::work_loop(const std::shared_ptr<State>& state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    ++state->idle;
    state->wake.wait(lock, [&] { return !state->queue.empty() || state->closing; });
    --state->idle;
    if (state->queue.empty()) break;
    std::function<void()> work = std::move(state->queue.front());
    state->queue.pop_front();
    lock.unlock();
    work();
    work = nullptr;  // what the task owned goes before the lock is taken again
    lock.lock();
  }
  --state->threads;
}

TaskPool::TaskPool(std::size_t max_threads) : state_(std::make_shared<State>(max_threads)) {}

TaskPool::~TaskPool() {
  std::lock_guard lock(state_->mutex);
  state_->closing = true;
  state_->wake.notify_all();
}

bool TaskPool::spawn(std::function<void()> work) {
  std::function<void()> refused;  // dropped after the lock is released
  {
    std::lock_guard lock(state_->mutex);
    state_->queue.push_back(std::move(work));
    // Every queued task needs a worker of its own: the idle ones each take one, the rest wait for a new thread.
    if (state_->queue.size() > state_->idle && state_->threads < state_->max_threads) {
      try {
        std::thread([state = state_] { work_loop(state); }).detach();
        ++state_->threads;
      } catch (const std::system_error&) {
        // A running worker will come to the task in its turn; with none, nothing ever would.
        if (state_->threads == 0) {
          refused = std::move(state_->queue.back());
          state_->queue.pop_back();
        }
      }
    }
    if (!refused) state_->wake.notify_one();
  }
  return !refused;
}

}  // namespace appshell
