#!/usr/bin/env bash
# Benchmark: start-up of the window with a large saved library, against a
# bare Qt window on the same X display, same run. A synthetic home of
# ENTRIES small files is granted and walked once through brightnook-hostctl,
# and the walk is saved as the library index (library-scan.json); then each
# program is started RUNS times under bench-window-probe, which prints when
# its window mapped, when it first answered a ping (its event loop turned),
# the longest event-loop stall until it went idle, when that was, and its
# memory then (app and host are one process).
#
#   bash bench/startup_library.sh [BUILD_DIR] [ENTRIES] [RUNS]   (default: build, 100000, 3)
#
# Uses $DISPLAY when set (run it where nothing else opens windows), else an
# Xvfb of its own. Goal: with the saved library the window maps within 1.5
# times the bare window, and no stall passes 50 ms while the library loads.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
entries=${2:-100000}
runs=${3:-3}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBN_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target brightnook brightnook-hostctl bench-bare-window bench-window-probe >/dev/null
ctl="$build/bin/brightnook-hostctl"
probe="$build/bin/bench-window-probe"

work=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 120); do [ -e "/tmp/.X11-unix/X$n" ] || break; done
  Xvfb ":$n" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
fi
mkdir -p "$work/runtime" "$work/empty"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_CACHE_HOME

# The home and its saved library.
home="$work/home"
mkdir -p "$home"
home=$(cd "$home" && pwd -P)
python3 - "$home" "$entries" <<'PY'
import os, sys
home, total = sys.argv[1], int(sys.argv[2])
roots = ["Desktop", "Documents", "Downloads", "Pictures", "Videos", "Music"]
for i in range(total):
    d = os.path.join(home, roots[i % 6], "project-%03d" % (i // 6 % 300), "folder-%02d" % (i % 13))
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "document-%06d.txt" % i), "wb") as f:
        f.write(b"%d" % (i % max(1, total // 10)))
PY
cat >"$work/scan.in" <<JSON
{"op": "pick", "answer": "$home"}
{"id": 1, "channel": "desktop", "method": "grantAccess", "args": {"kind": "developer", "reuse": false}}
{"op": "await", "id": 1}
{"id": 2, "channel": "desktop", "method": "libraryScan", "args": {"session": "bench"}}
JSON
"$ctl" --home "$home" --script "$work/scan.in" >"$work/scan.out" 2>/dev/null
# Saving needs the grants loaded in the host's session: load first.
python3 - "$work/scan.out" "$work/save.in" <<'PY'
import json, sys
doc = None
for line in open(sys.argv[1]):
    reply = json.loads(line)
    if reply.get("id") == 2:
        doc = reply["ok"]
with open(sys.argv[2], "w") as f:
    f.write('{"id": 1, "channel": "desktop", "method": "libraryLoad", "args": {}}\n{"op": "await", "id": 1}\n')
    f.write(json.dumps({"id": 2, "channel": "desktop", "method": "librarySave", "args": doc}) + "\n")
print("saved library: %d entries" % len(doc["entries"]))
PY
"$ctl" --home "$home" --script "$work/save.in" >/dev/null 2>&1
index=$(find "$home/.local/share" -name library-scan.json)
echo "library-scan.json: $(( $(stat -c %s "$index") / 1000000 )) MB"

measure() {  # label, HOME, program
  local label=$1 runhome=$2 program=$3
  for _ in $(seq "$runs"); do
    HOME="$runhome" "$probe" --timeout 120 -- "$program" 2>/dev/null || echo '{"failed": true}'
  done | python3 -c '
import json, sys, statistics
label = sys.argv[1]
rows = [json.loads(l) for l in sys.stdin if l.strip()]
ok = [r for r in rows if not r.get("failed")]
if not ok:
    print("%-26s failed" % label); sys.exit()
med = lambda k: statistics.median(r[k] for r in ok)
print("%-26s mapped %7.1f ms  answered %7.1f ms  longest stall %6.1f ms  idle at %6.0f ms  %6.1f MB (peak %6.1f)" % (
    label, med("mapped_ms"), med("answered_ms"), med("longest_stall_ms"), med("idle_ms"), med("rss_mb"), med("peak_mb")))
print(json.dumps({"label": label, "mapped_ms": med("mapped_ms"), "longest_stall_ms": max(r["longest_stall_ms"] for r in ok)}), file=sys.stderr)
' "$label" 2>>"$work/summary"
}
echo "medians of $runs runs on $DISPLAY:"
measure "bare Qt window" "$work/empty" "$build/bin/bench-bare-window"
measure "BrightNook, no library" "$work/empty" "$build/bin/brightnook"
measure "BrightNook, $entries entries" "$home" "$build/bin/brightnook"
python3 - "$work/summary" <<'PY'
import json, sys
rows = {r["label"]: r for r in (json.loads(l) for l in open(sys.argv[1]))}
bare = rows.get("bare Qt window")
ours = [r for k, r in rows.items() if "entries" in k]
if bare and ours:
    ratio = ours[0]["mapped_ms"] / bare["mapped_ms"]
    print("mapped, ours with the library / bare window: %.2fx (goal <= 1.5): %s" % (ratio, "met" if ratio <= 1.5 else "NOT met"))
    stall = ours[0]["longest_stall_ms"]
    print("longest stall while the library loads: %.0f ms (goal <= 50): %s" % (stall, "met" if stall <= 50 else "NOT met"))
PY
