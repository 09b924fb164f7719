#pragma once
// The test programs that link failing_new.cpp allocate through an operator new of their own, with which a test makes
// large allocations fail as when memory runs out (std::bad_alloc), without taking that memory first. Sanitizer builds
// keep checking every allocation: this operator new takes its memory from malloc.
//
// Two ways to arm it:
//   failing_new::OnThisThread guard(bytes);      every operator new of at least `bytes` on this thread, while the
//                                                guard lives
//   PEMBLO_FAIL_WORKER_NEW_FROM=<bytes>          for the whole run of the process, on every thread but its first
//                                                (the main thread), for a program under test that runs its own
//                                                workers
#include <cstddef>

namespace failing_new {

class OnThisThread {
 public:
  explicit OnThisThread(std::size_t bytes);
  ~OnThisThread();
  OnThisThread(const OnThisThread&) = delete;
  OnThisThread& operator=(const OnThisThread&) = delete;

 private:
  std::size_t previous_;
};

}  // namespace failing_new
