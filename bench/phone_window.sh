#!/usr/bin/env bash
# Benchmark: the phone window itself (brightnook-phone-sim on an X display,
# clicked through by xdotool) over N generated photos (default 40,000), beside
# `jdupes -r` over the same folder. One run of the window:
#   1. Clean, "Scan for clutter": the scan, with the clean screen shown;
#   2. "Duplicate photos": click to the check's rows painted (the first row
#      picture the window asks the phone for after the check has ended);
#   3. back, "Similar photos": the same for the similar-photo check.
# It prints each time, the longest stall of the window's event loop in each
# step (the window manager's ping, as bench-window-probe answers it: goal at
# most 50 ms), the window's peak memory, jdupes' time and memory (best of 3),
# the ratio of the duplicate check to jdupes (goal at most 1.5), whether the
# processor has SHA instructions and whether the disk of the photos says it
# is rotational.
#
#   DISPLAY=:59 bash bench/phone_window.sh [BUILD_DIR] [N] [PHOTOS_DIR]
# PHOTOS_DIR: a folder made earlier with `brightnook-phone-sim --generate`
# (it is then neither made nor removed). Needs Xvfb (or any X server) with a
# window manager that answers pings, such as openbox, xdotool and jdupes.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
count=${2:-40000}
photos=${3:-}
if [ -z "${DISPLAY:-}" ]; then
  echo "DISPLAY is not set: start Xvfb and openbox first" >&2
  exit 2
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBN_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target App brightnook-phone-sim bench-window-probe >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -z "$photos" ]; then
  photos="$work/photos"
  QT_QPA_PLATFORM=offscreen "$build/bin/brightnook-phone-sim" --generate "$photos" --count "$count" 2>&1 |
    grep -v XDG_RUNTIME || true
fi
# Read once: both tools find the files settled in the cache.
find "$photos" -type f -exec cat {} + > /dev/null

echo "machine: $(nproc) processors, SHA instructions: $(grep -q sha_ni /proc/cpuinfo && echo yes || echo no)," \
  "disk of the photos rotational: $(
    dev=$(lsblk -no PKNAME "$(df --output=source "$photos" | tail -1)" 2>/dev/null | head -1)
    cat "/sys/block/${dev:-$(basename "$(df --output=source "$photos" | tail -1)")}/queue/rotational" 2>/dev/null || echo unknown
  )"
echo "photos: $(find "$photos" -type f -name '*.jpg' -o -type f -name '*.png' | wc -l) in $photos"

# jdupes: seconds and peak memory (MB) of the best of three runs.
jdupes_best=""
if command -v jdupes >/dev/null; then
  for _ in 1 2 3; do
    /usr/bin/time -f '%e %M' -o "$work/jdupes.time" jdupes -r -q "$photos" > /dev/null
    jdupes_best=$(printf '%s\n%s\n' "$jdupes_best" "$(cat "$work/jdupes.time")" | sed '/^$/d' | sort -g | head -1)
  done
fi

mkdir -p "$work/runtime"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" QT_MESSAGE_PATTERN='%{time boot} %{message}'
unset QT_QPA_PLATFORM
"$build/bin/bench-window-probe" --timeout 1800 --until "$work/stop" -- \
  "$build/bin/brightnook-phone-sim" --media "$photos" --log > "$work/probe.json" 2> "$work/window.log" &
probe=$!

driven=yes
python3 - "$work" <<'PY' || driven=no
import atexit, json, os, re, subprocess, sys, time
work = sys.argv[1]
log = os.path.join(work, "window.log")
# However the drive ends, the probe then closes the window.
atexit.register(lambda: open(os.path.join(work, "stop"), "w").close())

def xdo(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.strip()

def calls():
    """(time, method) of every media call so far, in the order made."""
    out = []
    with open(log, errors="replace") as f:
        for line in f:
            m = re.match(r"\s*([0-9.]+) media: (\w+)", line)
            if m:
                out.append((float(m.group(1)), m.group(2)))
    return out

def wait_for(test, limit=1800):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        found = test(calls())
        if found is not None:
            return found
        time.sleep(0.05)
    raise SystemExit("the window did not get there in time")

def ends(seen):
    return [t for t, m in seen if m == "endScan"]

window = None
for _ in range(600):
    window = next((w for w in xdo("search", "--name", "^BrightNook$").split() if w), None)
    if window:
        break
    time.sleep(0.1)
if not window:
    raise SystemExit("no window")
time.sleep(2)  # the pages made after the first paint

def click(x, y):
    # Timed from before the call: the click lands while xdotool runs.
    at = time.monotonic()
    xdo("mousemove", "--window", window, str(x), str(y), "click", "1")
    return at

steps = []
click(204, 833)  # the Clean tab
time.sleep(1)
started = click(198, 446)  # "Scan for clutter"
scanned = wait_for(lambda seen: ends(seen)[0] if ends(seen) else None)
steps.append(("scan, clean screen shown", started, scanned, scanned))
time.sleep(1)

def check(row, name):
    before = len(ends(calls()))
    clicked = click(*row)
    def shown(seen):
        finished = ends(seen)
        if len(finished) <= before:
            return None
        after = [t for t, m in seen if m == "thumbnail" and t > finished[before]]
        return (finished[before], after[0]) if after else None
    checked, painted = wait_for(shown)
    steps.append((name, clicked, checked, painted))
    time.sleep(1)

check((147, 73), "duplicate photos, click to rows painted")
xdo("key", "--window", window, "Escape")
time.sleep(1)
check((136, 124), "similar photos, click to rows painted")
json.dump(steps, open(os.path.join(work, "steps.json"), "w"))
PY
wait "$probe" || true
if [ "$driven" != yes ]; then
  echo "the window could not be driven through the checks; its log:" >&2
  tail -20 "$work/window.log" >&2
  exit 1
fi

python3 - "$work" "$jdupes_best" <<'PY'
import json, os, sys
work, jdupes = sys.argv[1], sys.argv[2].split()
steps = json.load(open(os.path.join(work, "steps.json")))
probe = json.loads(open(os.path.join(work, "probe.json")).readline())
previous_end = 0
for name, start, checked, painted in steps:
    stalls = [(ms, cpu) for end, ms, cpu in probe["stalls"] if previous_end < end <= painted + 1]
    previous_end = painted + 1
    longest = "%.0f ms (main thread ran %.0f ms of it)" % max(stalls) if stalls else "<= 50 ms"
    print("%-40s %6.2f s (check ended at %.2f s), longest event-loop stall %s" % (
        name, painted - start, checked - start, longest))
print("window: longest event-loop stall %.0f ms over the whole run (goal <= 50), peak memory %.0f MB" % (
    probe["longest_stall_ms"], probe["peak_mb"]))
print("load average at the end: %s" % open("/proc/loadavg").read().split()[0])
if jdupes:
    seconds, kb = float(jdupes[0]), float(jdupes[1])
    ours = steps[1][3] - steps[1][1]
    print("jdupes -r: %.2f s, peak memory %.0f MB" % (seconds, kb / 1024))
    print("duplicate check in the window / jdupes: %.2f (goal at most 1.5)" % (ours / max(seconds, 0.01)))
PY
