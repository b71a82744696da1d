#!/usr/bin/env bash
# Benchmark: the whole path of a first build-cache scan (real controller,
# page offscreen and host bridge; scan, save and the list drawn) on generated
# workspaces of about 400, 2,000 and 4,000 found folders, then a second scan
# of the same workspace (nothing changed), against `du -s` over the same home
# folder in the same run. Prints the times (first scan saved and shown, the
# rescan shown), the ratio of the first scan to du and the longest
# event-loop stall of each size.
#
#   bash bench/scan_path.sh [BUILD_DIR]     (default: build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBN_TESTS=OFF >/dev/null
cmake --build "$build" --target bench-scan-path >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for projects in 200 1000 2000; do
  home="$work/home$projects"
  python3 bench/make_workspace.py "$home" "$projects" 100
  du -s "$home" > /dev/null  # warm the cache
  echo "projects $projects: $("$build/bin/bench-scan-path" "$home" 2>/dev/null | tail -1)"
done
