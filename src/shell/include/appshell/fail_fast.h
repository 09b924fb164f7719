#pragma once
#include <string>

namespace appshell {

// Ends the process at once: `message` on the standard error stream, then abort() (no unwinding,
// no exit handlers). Used only where a failure must stop the start.
[[noreturn]] void fail_fast(const std::string& message);

}  // namespace appshell
