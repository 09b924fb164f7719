#pragma once
#include <functional>

namespace appshell {

// Runs `work` on the main thread, the one that runs the main context's loop: at once when called there while the
// loop runs, else queued to that loop. It never runs on any other thread, also while no loop runs: work queued
// before the loop starts waits for it. Any thread may call it.
void run_on_main(std::function<void()> work);

// Called on the main thread once its loop has returned for the last time, before the process ends. From then on no
// work for the main thread runs, neither what is still queued nor what workers hand over late. Such work is kept,
// never destroyed: what it holds (a page's pending reply, a request of the web engine) may be let go only on the
// main thread, which no longer serves it, and the process is ending.
void end_main_thread_work();

}  // namespace appshell
