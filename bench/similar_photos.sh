#!/usr/bin/env bash
# Benchmark: similar-photo grouping (BK-tree) against a linear popcount scan
# and all pairs, N = 10,000 and 100,000, uniform and clustered hashes, and the
# decode of one thumbnail into its fingerprint.
#
#   bash bench/similar_photos.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBN_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target bench-similar-photos >/dev/null
QT_QPA_PLATFORM=offscreen "$build/bin/bench-similar-photos" "${@:2}"
