#pragma once
#include <string>

namespace appshell {

// The two ways the process ends. Neither unwinds, runs exit handlers or destroys statics: workers (serving files,
// running command groups, a program's own) may still be inside their calls, and the libraries under them (the TLS
// library's clean-up among them) must not be torn down beneath them.

// The orderly end: the standard streams flushed, then quick_exit with `status`.
[[noreturn]] void end_process(int status);

// The fail-fast end: `message` on the standard error stream, then abort().
[[noreturn]] void fail_fast(const std::string& message);

}  // namespace appshell
