#!/usr/bin/env bash
# Installs what is missing, builds BrightNook and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBN_TESTS=OFF
cmake --build build
exec build/bin/brightnook
