#!/usr/bin/env bash
# Benchmark: the build-cache folder scan (walk + measuring) against `du -s`
# over the same generated folders, warm cache, in the same run.
#
#   bash bench/folder_scan.sh [BUILD_DIR]     (default: build)
#   PROJECTS=1000 bash bench/folder_scan.sh   (about 1,000,000 files)
# Prints the median wall time of interleaved runs, the CPU time (user +
# system) and the peak memory of both, the ratio ours / du, and gdu's wall
# and CPU time over the whole home when gdu is installed. PROJECTS (200) and
# FILES_PER_PROJECT (950) size the workspace; RUNS (5) the pairs.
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
python3 bench/make_workspace.py "$home" "${PROJECTS:-200}" "${FILES_PER_PROJECT:-950}"
paths="$work/paths.txt"

# Warm the cache and collect the folders both tools measure.
"$build/bin/bench-folder-scan" "$home" "$paths" > "$work/found.json"
echo "found: $(cat "$work/found.json")"
tr '\n' '\0' < "$paths" | xargs -0 du -s > /dev/null

# Interleaved pairs (ours, then du), so both see the same machine state;
# the median of each.
runs=${RUNS:-5}
timed() {  # wall time (s), CPU time (s, user + system) and peak RSS (KiB)
  /usr/bin/time -f "%e %U %S %M" -o "$work/t" "$@" > /dev/null
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$work/t"
}
ours=(); dus=(); gdus=(); ours_c=(); dus_c=(); gdus_c=(); ours_m=0; du_m=0
have_gdu=$(command -v gdu >/dev/null && echo 1 || echo 0)
for _ in $(seq "$runs"); do
  read -r t c m < <(timed "$build/bin/bench-folder-scan" "$home"); ours+=("$t"); ours_c+=("$c"); ours_m=$m
  read -r t c m < <(timed bash -c "tr '\\n' '\\0' < '$paths' | xargs -0 du -s"); dus+=("$t"); dus_c+=("$c"); du_m=$m
  if [ "$have_gdu" = 1 ]; then
    read -r t c m < <(timed gdu -n -p "$home"); gdus+=("$t"); gdus_c+=("$c")
  fi
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END{print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
ours_t=$(median "${ours[@]}")
du_t=$(median "${dus[@]}")
ratio=$(awk "BEGIN{ printf \"%.2f\", ($du_t > 0 ? $ours_t / $du_t : 0) }")
printf 'folder scan: median %ss of %s, CPU %ss, peak %s KiB\n' "$ours_t" "$runs" "$(median "${ours_c[@]}")" "$ours_m"
printf 'du -s:       median %ss of %s, CPU %ss, peak %s KiB\n' "$du_t" "$runs" "$(median "${dus_c[@]}")" "$du_m"
printf 'ratio (folder scan / du -s): %s  (goal: at most 1.5)\n' "$ratio"
if [ "$have_gdu" = 1 ]; then
  gdu_t=$(median "${gdus[@]}")
  printf 'gdu -n -p:   median %ss (whole home), CPU %ss; ratio %s  (goal: at most 1, with less CPU)\n' "$gdu_t" \
    "$(median "${gdus_c[@]}")" "$(awk "BEGIN{ printf \"%.2f\", ($gdu_t > 0 ? $ours_t / $gdu_t : 0) }")"
else
  echo "gdu -n -p:   not installed, skipped"
fi
