#!/usr/bin/env bash
# Benchmark: how long after its start the window is mapped, for a bare Qt
# Widgets window and for BrightNook (no saved library: a fresh home), on the
# same X display, in alternating runs. Prints both medians and the ratio
# (goal: ours within 1.2 times the bare window), and how many shared
# libraries libApp.so pulls in.
#
#   DISPLAY=:36 bash bench/startup.sh [BUILD_DIR] [RUNS]    (default: build 9)
# Needs an X server (Xvfb is enough; a window manager such as openbox makes
# the runs more like a desktop).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-9}
if [ -z "${DISPLAY:-}" ]; then
  echo "DISPLAY is not set: start Xvfb (and a window manager) first" >&2
  exit 2
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBN_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target brightnook App bench-bare-window bench-window-probe >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_CACHE_HOME="$work/home/.cache" XDG_STATE_HOME="$work/home/.local/state" XDG_RUNTIME_DIR="$work/runtime"
unset QT_QPA_PLATFORM

probe="$build/bin/bench-window-probe"
mapped() { "$probe" --timeout 60 -- "$1" 2>/dev/null | python3 -c 'import json, sys; print(json.loads(sys.stdin.readline())["mapped_ms"])'; }
mapped "$build/bin/brightnook" > /dev/null  # warm the page cache
mapped "$build/bin/bench-bare-window" > /dev/null
bare=()
ours=()
for _ in $(seq "$runs"); do
  bare+=("$(mapped "$build/bin/bench-bare-window")")
  ours+=("$(mapped "$build/bin/brightnook")")
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
bare_ms=$(median "${bare[@]}")
ours_ms=$(median "${ours[@]}")
printf 'window mapped, bare Qt window: %s ms (median of %s)\n' "$bare_ms" "$runs"
printf 'window mapped, BrightNook:     %s ms (median of %s)\n' "$ours_ms" "$runs"
printf 'ratio (ours / bare): %s  (goal: at most 1.2)\n' "$(awk "BEGIN{printf \"%.2f\", $ours_ms / $bare_ms}")"
lib="$build/lib/libApp.so"
printf 'libApp.so: %s shared libraries (ldd); %s of them OpenCV\n' "$(ldd "$lib" | wc -l)" "$(ldd "$lib" | grep -c opencv || true)"
