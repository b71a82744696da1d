#!/usr/bin/env bash
# Benchmark: a full photo scan plus the exact-duplicate check of N generated
# photos (default 10,000) through the simulated phone host, against
# `jdupes -r` over the same folder in the same run, warm cache. Prints both
# times (the best of three runs each, taken in turns: the machine may be
# busy with other work), the ratio, whether the same groups were found, and the longest gap
# of the event loop during the scan, without and with the clean screen shown
# (goal: under 50 ms; give N = 40000 for the large library). This measures
# the controller with at most the clean screen; bench/phone_window.sh
# measures the phone window itself, clicked through on an X display.
#
#   bash bench/phone_scan.sh [BUILD_DIR] [N]     (default: build 10000)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
count=${2:-10000}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBN_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target bench-phone-scan brightnook-phone-sim >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
photos="$work/photos"
QT_QPA_PLATFORM=offscreen "$build/bin/brightnook-phone-sim" --generate "$photos" --count "$count" 2>&1 | grep -v XDG_RUNTIME || true
# Written out and read once: both tools find the files settled in the cache.
sync
find "$photos" -type f -exec cat {} + > /dev/null

# Seconds a command takes, whole process; its output goes to the file given first.
seconds() {
  local out=$1 start
  shift
  start=$(date +%s.%N)
  "$@" > "$out" || true
  awk "BEGIN{print $(date +%s.%N) - $start}"
}
best() { printf '%s\n' "$@" | sort -g | head -1; }

ours_runs=("$(seconds "$work/ours.log" "$build/bin/bench-phone-scan" "$photos" "$work/ours.txt")")
cat "$work/ours.log"
if ! command -v jdupes >/dev/null; then
  echo "jdupes is not installed (apt-get install jdupes): comparison skipped"
  exit 0
fi
jdupes_runs=("$(seconds "$work/jdupes.raw" jdupes -r -q "$photos")")
for _ in 1 2; do
  ours_runs+=("$(seconds /dev/null "$build/bin/bench-phone-scan" "$photos" "$work/again.txt" 2>/dev/null)")
  jdupes_runs+=("$(seconds /dev/null jdupes -r -q "$photos")")
done
ours_t=$(best "${ours_runs[@]}")
jdupes_t=$(best "${jdupes_runs[@]}")
# The same form as ours: paths sorted inside a group, groups sorted.
python3 - "$work/jdupes.raw" "$work/theirs.txt" <<'PY'
import sys
groups, current = [], []
for line in open(sys.argv[1], encoding="utf-8", errors="surrogateescape"):
    line = line.rstrip("\n")
    if line:
        current.append(line)
    elif current:
        groups.append("\n".join(sorted(current))); current = []
if current:
    groups.append("\n".join(sorted(current)))
open(sys.argv[2], "w").write("\n\n".join(sorted(groups)) + "\n")
PY
same=no
cmp -s "$work/ours.txt" "$work/theirs.txt" && same=yes
printf 'ours (scan + duplicate check, whole process): %.2fs\n' "$ours_t"
printf 'jdupes -r:                                    %.2fs\n' "$jdupes_t"
printf 'ratio (ours / jdupes): %s  (goal: at most 1.5)\n' "$(awk "BEGIN{printf \"%.2f\", $ours_t / $jdupes_t}")"
printf 'same groups: %s (%s groups)\n' "$same" "$(grep -c '^$' "$work/theirs.txt" | awk '{print $1 + 1}')"
# The same run with the clean screen shown (its category rows follow every
# state the scan publishes): the longest event-loop stall, in wall and in
# thread CPU time (goal: under 50 ms).
"$build/bin/bench-phone-scan" --screen "$photos" "$work/screen.txt" 2>/dev/null |
  sed -n 's/.*\(longest-event-loop-gap=[0-9]*ms\).*\(longest-gap-cpu=[0-9]*ms\).*/with the clean screen: \1 \2/p'
