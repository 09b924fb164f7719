#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (unit, real window under Xvfb, browser).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPEMBLO_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build/test -j"$(nproc)"
cd build/test
# One X server for the whole run; the real-window tests open their windows on it.
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" ctest --output-on-failure -j"$(nproc)" --timeout 600 </dev/null
