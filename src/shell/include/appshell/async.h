#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

namespace appshell {

// What a call is answered with when TaskPool::spawn refused its work.
inline constexpr std::string_view kNoWorkerText = "no worker thread could be started";

// At most `max_threads` worker threads run the queued work, in the order it was queued; the rest waits its turn,
// so a flood of calls costs queue entries, not threads. A worker is started when work arrives and none is idle,
// on the caller's thread and under the pool's lock: queueing may wait while a thread is created (its own or
// another caller's), never for a task to run.
// Destroying the pool waits until the queued work has run and the workers have ended. A pool that serves the
// program for its whole life is never destroyed: its work may be blocked on the network when the program ends.
class TaskPool {
 public:
  explicit TaskPool(std::size_t max_threads);
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Queues `work` behind everything queued before it. False when no worker runs and none could be started:
  // `work` is then dropped unrun and the caller must answer for it. Never throws for a thread that cannot start.
  [[nodiscard]] bool spawn(std::function<void()> work);

 private:
  struct State;
  static void work_loop(State& state);
  std::unique_ptr<State> state_;
};

}  // namespace appshell
