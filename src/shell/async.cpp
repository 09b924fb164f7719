#include "appshell/async.h"

#include <thread>

namespace appshell {

// One detached thread per task: starting it costs the caller only the thread's creation, while a
// growing GLib pool makes the pushing thread wait for its spawner (visible stutter on the main thread),
// and a fixed pool would queue a task behind others blocked on the network.
void spawn_task(std::function<void()> work) { std::thread(std::move(work)).detach(); }

}  // namespace appshell
