#pragma once
// A test's own waits only catch hangs. Each is scaled by the factor the whole suite reads, PEMBLO_TEST_TIME_SCALE
// (a whole number, default 1; tests/CMakeLists.txt hands it to every test), so a busy or small machine gets longer
// before a wait gives up, never a different verdict.
#include <chrono>
#include <cstdlib>

inline std::chrono::seconds time_limit(std::chrono::seconds base) {
  const char* text = std::getenv("PEMBLO_TEST_TIME_SCALE");
  const long scale = text ? std::strtol(text, nullptr, 10) : 1;
  return base * (scale > 1 ? scale : 1);
}
