/*
 * Writes a message to standard error, flushes it so it is not lost to the abort, and ends the
 * process.
 */
#include "appshell/fail_fast.h"

#include <cstdio>
#include <cstdlib>

namespace appshell {

void fail_fast(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace appshell
