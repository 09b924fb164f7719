#include "appshell/main_thread.h"

#include <glib.h>

namespace appshell {
namespace {

using Work = std::function<void()>;

gboolean run_queued(gpointer data) {
  (*static_cast<Work*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_queued(gpointer data) { delete static_cast<Work*>(data); }

}  // namespace

void run_on_main(Work work) {
  // Only the thread that runs the loop owns the main context; a worker never runs the work itself, even while
  // the context is free (before the loop starts, or after it has ended and the process is going down).
  if (g_main_context_is_owner(g_main_context_default())) return work();
  g_idle_add_full(G_PRIORITY_DEFAULT, run_queued, new Work(std::move(work)), delete_queued);
}

}  // namespace appshell
