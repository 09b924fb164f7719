#pragma once
#include <functional>

namespace appshell {

// Runs `work` on the main context's thread: at once when called there, else soon from its loop.
void run_on_main(std::function<void()> work);

}  // namespace appshell
