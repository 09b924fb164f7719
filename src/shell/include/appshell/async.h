#pragma once
#include <functional>

namespace appshell {

// Runs `work` on the shell's worker pool (GLib threads), never on the caller's thread.
// Nothing is kept of the task: it owns what its closure owns.
void spawn_task(std::function<void()> work);

}  // namespace appshell
