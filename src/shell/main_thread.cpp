#include "appshell/main_thread.h"

#include <glib.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

namespace appshell {
namespace {

using Work = std::function<void()>;

// Set once, on the main thread, after its loop has returned: a worker that reads it too late only queues its work
// to a loop that never turns again, where it is kept all the same.
std::atomic<bool> ended{false};

// Never destroyed, and reachable: work kept here is not a leak but is let go with the process.
void keep_unrun(Work work) {
  struct Kept {
    std::mutex mutex;
    std::deque<Work> work;
  };
  static Kept& kept = *new Kept;
  std::lock_guard lock(kept.mutex);
  kept.work.push_back(std::move(work));
}

gboolean run_queued(gpointer data) {
  if (!ended.load()) (*static_cast<Work*>(data))();
  return G_SOURCE_REMOVE;
}

void release_queued(gpointer data) {
  std::unique_ptr<Work> work(static_cast<Work*>(data));
  if (ended.load()) keep_unrun(std::move(*work));
}

}  // namespace

void run_on_main(Work work) {
  if (ended.load()) return keep_unrun(std::move(work));
  // Only the thread that runs the loop owns the main context; a worker never runs the work itself, even while
  // the context is free (before the loop starts, or after it has ended and the process is going down).
  if (g_main_context_is_owner(g_main_context_default())) return work();
  g_idle_add_full(G_PRIORITY_DEFAULT, run_queued, new Work(std::move(work)), release_queued);
}

void end_main_thread_work() { ended.store(true); }

}  // namespace appshell
