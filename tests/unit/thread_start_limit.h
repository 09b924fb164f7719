#pragma once
// Makes every further thread start of this process fail, as when the system has no room for another thread:
// the address space is capped just above what is mapped now, below one thread stack. Only for a process of its
// own (a death-test child). AddressSanitizer maps memory as it goes and cannot run under such a cap.
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#if defined(__SANITIZE_ADDRESS__)
#define PEMBLO_ADDRESS_SPACE_CAP_WORKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PEMBLO_ADDRESS_SPACE_CAP_WORKS 0
#endif
#endif
#ifndef PEMBLO_ADDRESS_SPACE_CAP_WORKS
#define PEMBLO_ADDRESS_SPACE_CAP_WORKS 1
#endif

inline bool forbid_new_threads() {
  pthread_attr_t defaults;
  std::size_t stack = 0;
  if (pthread_getattr_default_np(&defaults) != 0) return false;
  pthread_attr_getstacksize(&defaults, &stack);
  pthread_attr_destroy(&defaults);
  std::size_t mapped_pages = 0;
  std::ifstream("/proc/self/statm") >> mapped_pages;
  if (mapped_pages == 0 || stack < (1u << 20)) return false;
  const rlim_t cap = mapped_pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + stack / 2;
  const rlimit limit{cap, cap};
  return setrlimit(RLIMIT_AS, &limit) == 0;
}
