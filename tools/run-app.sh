#!/usr/bin/env bash
# Installs what is missing, builds the app (warnings shown, not fatal) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build/app -DCMAKE_BUILD_TYPE=Release -DPEMBLO_WARNINGS_AS_ERRORS=OFF >/dev/null
cmake --build build/app -j"$(nproc)" --target pemblo-velmora
exec build/app/src/app/pemblo-velmora
