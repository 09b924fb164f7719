#!/usr/bin/env bash
# Installs what is missing, builds, runs clang-tidy over the project's C++ and then every test (unit, real window
# under Xvfb, browser); then the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer, and each
# fuzz target for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# Time limits in the tests only catch hangs. On a busy or small machine they all stretch by one factor
# (tests/CMakeLists.txt): the runnable work per core once this run adds its own, rounded up, at most 10. Taken
# before this run starts its work; PEMBLO_TEST_TIME_SCALE set by the caller wins.
if [ -z "${PEMBLO_TEST_TIME_SCALE:-}" ]; then
  read -r load _ </proc/loadavg
  PEMBLO_TEST_TIME_SCALE=$(awk -v load="$load" -v cores="$jobs" \
    'BEGIN { f = (load + cores) / cores; s = int(f); if (s < f) s++; print (s > 10 ? 10 : s) }')
  echo "time limits x$PEMBLO_TEST_TIME_SCALE (load $load on $jobs cores)"
fi
export PEMBLO_TEST_TIME_SCALE

bash tools/install-deps.sh
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPEMBLO_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build/test -j"$jobs"

# clang-tidy with the checks of .clang-tidy over the C++ of src/, tests/ and tools/, as build/test compiles it, and
# over the fuzz targets, as the fuzz build (configured here, built below) compiles them; units unchanged since
# their last clean check are skipped. Any finding fails the run, before the suite has to pass first.
cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPEMBLO_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
python3 tools/tidy.py build/test build/fuzz -j"$jobs"

# One X server for the whole run; the real-window tests open their windows on it. -noreset: by default the server
# resets whenever its last client leaves and drops every connection still being set up, so a program starting just
# as another one closes would find no display.
(cd build/test && xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" \
  ctest --output-on-failure -j"$jobs" --timeout $((600 * PEMBLO_TEST_TIME_SCALE)) </dev/null)

# The unit tests under the sanitizers: the first finding, undefined behaviour included, fails its test.
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_C_FLAGS=$sanitize" "-DCMAKE_CXX_FLAGS=$sanitize" "-DCMAKE_EXE_LINKER_FLAGS=$sanitize" >/dev/null
cmake --build build/asan -j"$jobs" --target unit_tests
(cd build/asan && ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j"$jobs" -L unit --timeout $((600 * PEMBLO_TEST_TIME_SCALE)) </dev/null)

# The fuzz targets of the code that reads outside input (libFuzzer, clang), under the same sanitizers.
cmake --build build/fuzz -j"$jobs" --target fuzz_targets
(cd build/fuzz && ctest --output-on-failure -j"$jobs" -L fuzz </dev/null)
