/*
 * end_process flushes all C streams, then quick_exits; fail_fast prints the message to stderr and
 * aborts.
 */
#include "appshell/process_end.h"

#include <cstdio>
#include <cstdlib>

namespace appshell {

void end_process(int status) {
  std::fflush(nullptr);
  std::quick_exit(status);
}

void fail_fast(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace appshell
