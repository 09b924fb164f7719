#pragma once
#include <functional>

namespace appshell {

// Runs `work` on the main thread, the one that runs the main context's loop: at once when called there while the
// loop runs, else queued to that loop. It never runs on any other thread, also while no loop runs: work queued
// before the loop starts waits for it. Any thread may call it. Work handed over once the loop has ended for good
// never runs: the application's run ends the process as its loop ends (AppBuilder::run), and nothing turns the loop
// again.
void run_on_main(std::function<void()> work);

}  // namespace appshell
