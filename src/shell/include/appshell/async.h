#pragma once
#include <functional>

namespace appshell {

// Runs `work` on a worker thread of its own, never on the caller's thread.
// Nothing is kept of the task: it owns what its closure owns.
void spawn_task(std::function<void()> work);

}  // namespace appshell
