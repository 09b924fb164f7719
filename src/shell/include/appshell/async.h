#pragma once
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace appshell {

// What a call is answered with when TaskPool::spawn refused its work.
inline constexpr std::string_view kNoWorkerText = "no worker thread could be started";

// What an exception says, as the error text of the call it ended: "out of memory" for std::bad_alloc, the
// message of any other std::exception.
std::string exception_text(const std::exception_ptr& failure);

// At most `max_threads` worker threads run the queued work, in the order it was queued; the rest waits its turn,
// so a flood of calls costs queue entries, not threads. A worker is started when work arrives and none is idle,
// on the caller's thread and under the pool's lock: queueing may wait while a thread is created (its own or
// another caller's), never for a task to run.
// Destroying the pool waits until the queued work has run and the workers have ended. A pool that serves the
// program for its whole life is never destroyed: its work may be blocked on the network when the program ends.
class TaskPool {
 public:
  // Answers the call of a task that could not run or failed, with command_failed_text; `reason` says why
  // (kNoWorkerText, exception_text).
  using Failed = std::function<void(std::string_view reason)>;

  explicit TaskPool(std::size_t max_threads);
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Queues `work` behind everything queued before it. When no worker runs and none could be started, `work` is
  // dropped unrun and `failed` is called on the calling thread before spawn returns. Whatever `work` throws ends
  // neither its worker nor the process: `failed` is called on the worker, which then goes on with the next task.
  // Never throws for a thread that cannot start.
  void spawn(std::function<void()> work, Failed failed);

 private:
  struct State;
  static void work_loop(State& state);
  std::unique_ptr<State> state_;
};

}  // namespace appshell
