#!/usr/bin/env bash
# Installs everything the build, the app and the tests need on a fresh Debian 12 (run as root).
# Only Debian and npm packages are fetched.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake pkg-config
  libgtk-4-dev libwebkitgtk-6.0-dev libglib2.0-dev-bin
  libcurl4-openssl-dev libbrotli-dev nlohmann-json3-dev libssl-dev zlib1g-dev
  libgtest-dev googletest
  clang-14 libclang-rt-14-dev clang-tidy-14
  ca-certificates openssl
  xvfb xauth x11-utils dbus-daemon desktop-file-utils
  chromium fonts-dejavu-core
  python3
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  # The package tools take one caller at a time and apt-get update does not wait for another: a second run of this
  # script (say, from another clone) waits here for the first, whatever else holds dpkg is waited for by install.
  (
    flock -w 1800 9
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}" </dev/null
  ) 9>/var/lock/pemblo-install-deps.lock
fi

if [ -f "$here/package-lock.json" ] && [ ! -d "$here/node_modules/playwright-core" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi
