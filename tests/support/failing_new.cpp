#include "failing_new.h"

#include <unistd.h>

#include <cstdlib>
#include <limits>
#include <new>

namespace {

constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();

thread_local std::size_t fail_here_from = kNever;

// Read before main, while only the first thread runs; until then no allocation fails.
std::size_t fail_on_workers_from = kNever;
[[maybe_unused]] const bool environment_read = [] {
  if (const char* bytes = std::getenv("PEMBLO_FAIL_WORKER_NEW_FROM"))
    fail_on_workers_from = std::strtoull(bytes, nullptr, 10);
  return true;
}();

bool fails(std::size_t size) {
  return size >= fail_here_from || (size >= fail_on_workers_from && gettid() != getpid());
}

void* allocate(std::size_t size) noexcept { return fails(size) ? nullptr : std::malloc(size ? size : 1); }

}  // namespace

namespace failing_new {

OnThisThread::OnThisThread(std::size_t bytes) : previous_(fail_here_from) { fail_here_from = bytes; }
OnThisThread::~OnThisThread() { fail_here_from = previous_; }

}  // namespace failing_new

// Each form that frees pairs with a form that allocates here; the array and aligned forms are the library's own,
// which allocate and free among themselves.
void* operator new(std::size_t size) {
  if (void* memory = allocate(size)) return memory;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
