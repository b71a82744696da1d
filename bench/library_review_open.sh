#!/usr/bin/env bash
# Benchmark: opening each library review over a large saved scan, the way
# the window does it (the app-wide library controller, the review page over
# the overview, offscreen). For each review it prints the rows listed, the
# time until the list shows and the longest stall of the event loop from the
# moment the page is asked for until the list settled, and how long one tick
# in the list then takes.
#
#   bash bench/library_review_open.sh [BUILD_DIR] [FILES] [GROUPS]   (default: build, 100000, 10000)
#
# Goals: no stall over 50 ms, every list shown within 300 ms. No peer tool
# opens our reviews; the stall goal is what a window must keep to stay
# responsive (a frame every 50 ms at worst).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
files=${2:-100000}
groups=${3:-10000}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBN_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target bench-library-review >/dev/null
echo "library reviews over $files files in $groups duplicate groups ($(grep -m1 CMAKE_BUILD_TYPE: "$build/CMakeCache.txt" | cut -d= -f2) build)"
"$build/bin/bench-library-review" "$files" "$groups" 2>/dev/null | python3 -c '
import json, sys
worst_stall, worst_list = 0, 0
for line in sys.stdin:
    r = json.loads(line)
    worst_stall = max(worst_stall, r["longest_stall_ms"])
    worst_list = max(worst_list, r["list_ms"])
    print("%-11s %6d rows  list shown in %5d ms  longest stall %4d ms  one tick %4d ms" % (r["review"], r["rows"], r["list_ms"], r["longest_stall_ms"], r["tick_ms"]))
print("longest stall %d ms (goal <= 50): %s" % (worst_stall, "met" if worst_stall <= 50 else "NOT met"))
print("slowest list %d ms (goal < 300): %s" % (worst_list, "met" if worst_list < 300 else "NOT met"))
'
