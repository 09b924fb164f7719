#include "appshell/async.h"

#include <glib.h>

#include <memory>

namespace appshell {
namespace {

void run_one(gpointer data, gpointer) {
  std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(data));
  (*work)();
}

GThreadPool* worker_pool() {
  // Unbounded and shared: a task blocked on the network must never keep another one waiting.
  static GThreadPool* pool = g_thread_pool_new(run_one, nullptr, -1, FALSE, nullptr);
  return pool;
}

}  // namespace

void spawn_task(std::function<void()> work) {
  g_thread_pool_push(worker_pool(), new std::function<void()>(std::move(work)), nullptr);
}

}  // namespace appshell
