#!/usr/bin/env bash
# Benchmark: the build-cache folder scan (walk + measuring) against `du -s`
# over the same generated folders, warm cache, in the same run.
#
#   bash bench/folder_scan.sh [BUILD_DIR]     (default: build)
# Prints wall time and peak memory of both, and the ratio ours / du.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -x "$build/bin/bench-folder-scan" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBN_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target bench-folder-scan >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home="$work/home"
python3 bench/make_workspace.py "$home"
paths="$work/paths.txt"

# Warm the cache and collect the folders both tools measure.
"$build/bin/bench-folder-scan" "$home" "$paths" > "$work/found.json"
echo "found: $(cat "$work/found.json")"
tr '\n' '\0' < "$paths" | xargs -0 du -s > /dev/null

best() {  # best wall time (s) and its peak RSS (KiB) of three runs
  local best_t="" best_m=""
  for _ in 1 2 3; do
    /usr/bin/time -f "%e %M" -o "$work/t" "$@" > /dev/null
    read -r t m < "$work/t"
    if [ -z "$best_t" ] || awk "BEGIN{exit !($t < $best_t)}"; then best_t=$t; best_m=$m; fi
  done
  echo "$best_t $best_m"
}
read -r ours_t ours_m < <(best "$build/bin/bench-folder-scan" "$home")
read -r du_t du_m < <(best bash -c "tr '\\n' '\\0' < '$paths' | xargs -0 du -s")
ratio=$(awk "BEGIN{ printf \"%.2f\", ($du_t > 0 ? $ours_t / $du_t : 0) }")
printf 'folder scan: %ss, peak %s KiB\n' "$ours_t" "$ours_m"
printf 'du -s:       %ss, peak %s KiB\n' "$du_t" "$du_m"
printf 'ratio (folder scan / du -s): %s  (goal: at most 1.5)\n' "$ratio"
