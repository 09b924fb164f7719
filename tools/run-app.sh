#!/usr/bin/env bash
# Installs what is missing, builds the app and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build/app -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/app -j"$(nproc)" --target pemblo-velmora
exec build/app/src/app/pemblo-velmora
