#!/usr/bin/env bash
# Benchmark: the desktop library through brightnook-hostctl against the
# system's own tools over the same synthetic home, warm cache, same run.
#   - "libraryScan" against find <roots> -printf '%s %T@ %A@ %p\n'
#   - "libraryHash" of every same-size candidate against sha256sum
#
#   bash bench/library.sh [BUILD_DIR] [FILES]     (default: build, 95000)
# Prints wall time, peak memory and the ratios (goals: walk <= 1.5 x find,
# hashing <= 1.15 x sha256sum, host memory < 250 MB). FILES stays below the
# 100,000 entries a scan holds, so the scan is complete and takes every file.
# The scan is timed on the host alone (bench-library-scan: the real bridge,
# no driver decoding and printing the reply) and, for reference, through
# brightnook-hostctl.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
files=${2:-95000}
if [ ! -x "$build/bin/brightnook-hostctl" ] || [ ! -x "$build/bin/bench-library-scan" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBN_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target brightnook-hostctl bench-library-scan >/dev/null
ctl="$build/bin/brightnook-hostctl"
host="$build/bin/bench-library-scan"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home"
home=$(cd "$home" && pwd -P)

# The synthetic home: FILES files in the six folders (small ones, 300
# same-size groups of three true duplicates and 8 large files of 64 MiB in
# 4 pairs), and 5 applications (AppImages).
python3 - "$home" "$files" <<'PY'
import os, sys, random
home, total = sys.argv[1], int(sys.argv[2])
random.seed(7)
roots = ["Desktop", "Documents", "Downloads", "Pictures", "Videos", "Music"]
for i in range(total - 900 - 8):
    d = os.path.join(home, roots[i % 6], "d%03d" % (i // 6 % 400), "e%02d" % (i % 17))
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "f%06d.txt" % i), "wb") as f:
        f.write(b"%d-%s" % (i, b"x" * random.randint(0, 200)))
for g in range(300):
    body = os.urandom(4096 + g)
    for k in range(3):
        d = os.path.join(home, roots[(g + k) % 6], "dups")
        os.makedirs(d, exist_ok=True)
        open(os.path.join(d, "g%03d-%d.bin" % (g, k)), "wb").write(body)
for n in range(4):
    body = os.urandom(1024 * 1024)
    for k in range(2):
        d = os.path.join(home, "Videos", "large")
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, "big%d-%d.mov" % (n, k)), "wb") as f:
            for _ in range(64):
                f.write(body)
os.makedirs(os.path.join(home, "Applications"), exist_ok=True)
for a in range(5):
    with open(os.path.join(home, "Applications", "Tool%d.AppImage" % a), "wb") as f:
        f.write(b"\x7fELF\x02\x01\x01\x00AI\x02" + b"\0" * (200000 + a))
PY
roots=()
for r in Desktop Documents Downloads Pictures Videos Music; do roots+=("$home/$r"); done

# Grant the home folder, then one scan to warm the cache and keep its reply.
cat >"$work/grant" <<JSON
{"op": "pick", "answer": "$home"}
{"id": 1, "channel": "desktop", "method": "grantAccess", "args": {"kind": "developer", "reuse": false}}
JSON
"$ctl" --home "$home" --script "$work/grant" >/dev/null
cat >"$work/scan" <<JSON
{"id": 1, "channel": "desktop", "method": "libraryScan", "args": {"session": "bench"}}
JSON
"$ctl" --home "$home" --script "$work/scan" >"$work/scan.out"
find "${roots[@]}" -printf '%s %T@ %A@ %p\n' >/dev/null

# The same-size candidates (files only) as libraryHash requests, and their paths.
python3 - "$work" <<'PY'
import json, sys, collections
work = sys.argv[1]
doc = json.loads(open(work + "/scan.out").read().splitlines()[-1])["ok"]
print("entries:", len(doc["entries"]), "skipped:", doc["skipped"], "complete:", doc["complete"], file=sys.stderr)
by = collections.defaultdict(list)
for e in doc["entries"]:
    if not e["app"] and e["bytes"] > 0:
        by[e["bytes"]].append(e)
cands = [e for g in by.values() if len(g) > 1 for e in g]
with open(work + "/hash", "w") as f, open(work + "/paths", "w") as p, \
     open(work + "/hash-large", "w") as fl, open(work + "/paths-large", "w") as pl:
    for fh in (f, fl):
        fh.write(json.dumps({"id": 0, "channel": "desktop", "method": "libraryLoad", "args": {}}) + "\n")
        fh.write(json.dumps({"op": "await", "id": 0}) + "\n")
    for i, e in enumerate(cands, 1):
        line = json.dumps({"id": i, "channel": "desktop", "method": "libraryHash", "args": {"entry": e}}) + "\n"
        wait = json.dumps({"op": "await", "id": i}) + "\n"
        f.write(line); f.write(wait); p.write(e["path"] + "\0")
        if e["bytes"] >= 1 << 20:
            fl.write(line); fl.write(wait); pl.write(e["path"] + "\0")
large = sum(1 for e in cands if e["bytes"] >= 1 << 20)
print("hash candidates:", len(cands), "of them large:", large, file=sys.stderr)
if not doc["complete"] or large != 8:
    sys.exit("the scan must be complete and hold the 8 large files")
PY

best() {  # best wall time (s) and its peak RSS (KiB) of three runs
  local best_t="" best_m=""
  for _ in 1 2 3; do
    /usr/bin/time -f "%e %M" -o "$work/t" "$@" >/dev/null
    read -r t m <"$work/t"
    if [ -z "$best_t" ] || awk "BEGIN{exit !($t < $best_t)}"; then best_t=$t; best_m=$m; fi
  done
  echo "$best_t $best_m"
}
ratio() { awk "BEGIN{ printf \"%.2f\", ($2 > 0 ? $1 / $2 : 0) }"; }

read -r host_t host_m < <(best "$host" "$home")
"$host" "$home" >"$work/host.json" 2>/dev/null
host_peak=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["peakKiB"])' "$work/host.json")
read -r scan_t scan_m < <(best "$ctl" --home "$home" --script "$work/scan")
read -r find_t find_m < <(best find "${roots[@]}" -printf '%s %T@ %A@ %p\n')
read -r hash_t hash_m < <(best "$ctl" --home "$home" --script "$work/hash")
read -r sha_t sha_m < <(best xargs -0 -a "$work/paths" sha256sum)
read -r hashl_t hashl_m < <(best "$ctl" --home "$home" --script "$work/hash-large")
read -r shal_t shal_m < <(best xargs -0 -a "$work/paths-large" sha256sum)

printf 'libraryScan (host alone):      %ss, peak %s KiB when the reply is out\n' "$host_t" "$host_peak"
printf 'libraryScan (via hostctl):     %ss, peak %s KiB (host and a driver printing JSON)\n' "$scan_t" "$scan_m"
printf 'find:                          %ss, peak %s KiB\n' "$find_t" "$find_m"
printf 'ratio (libraryScan / find): %s  (goal: at most 1.5; via hostctl %s)\n' \
  "$(ratio "$host_t" "$find_t")" "$(ratio "$scan_t" "$find_t")"
printf 'libraryHash (all candidates):   %ss, peak %s KiB\n' "$hash_t" "$hash_m"
printf 'sha256sum (all candidates):     %ss\n' "$sha_t"
printf 'ratio (all candidates): %s\n' "$(ratio "$hash_t" "$sha_t")"
printf 'libraryHash (large files):      %ss\n' "$hashl_t"
printf 'sha256sum (large files):        %ss\n' "$shal_t"
printf 'ratio (large files): %s  (goal: at most 1.15)\n' "$(ratio "$hashl_t" "$shal_t")"
printf 'peak host memory for the scan: %s MB at the reply (goal: under 250)\n' "$((host_peak / 1024))"
