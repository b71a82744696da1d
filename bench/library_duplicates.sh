#!/usr/bin/env bash
# Benchmark: the duplicate check in the real window, and as the window runs
# it in one process without drawing it (library controller on a main thread
# with its event loop, gateway, codec and the real host bridge;
# bench/library_duplicates/main.cpp), against jdupes -r, fdupes -r and rmlint
# over the same folders, warm cache, same run, on:
#   copies     40,000 files of 1 B to 32 KiB, 30 % of them copies
#   small      100,000 files of 1 B to 4 KiB, every fifth a copy
#   distinct2k 2,000 distinct files of 256 KiB (all one size)
#   distinct8k 8,000 distinct files of 256 KiB
#   large      2 copies of 256 MiB, 4 of 64 MiB, 8 of 32 MiB, and two
#              128 MiB files that differ only in their last bytes
#   equal30k   30,000 files of 2 KiB, every tenth a copy
# Prints, per tree: when $DISPLAY is set (an X server with a window manager,
# and xdotool), what the user waits for in the window: the click on
# Overview's "Duplicate files" card of a granted home with no saved library
# until the comparison is saved (window_click.py; median of WINDOW_RUNS,
# default 3, and once cold); the in-process times (walk, comparison up to
# its results, with its save), the longest event-loop stall of the main
# thread, our peak memory; each peer's time, the ratio ours / peer (ours:
# the window where it was measured, else the in-process path), and whether
# the peer found the same groups as we did (jdupes is the reference). Then the longest stall
# while the duplicates review of a 100,000-file, 10,000-group library opens.
# Peers that are missing are installed with apt when possible. Where this
# user may drop the page cache (root), each tree also runs once cold (the
# cache dropped before each program), ours against jdupes and rmlint.
#
# Beside each table: the processor's SHA instructions (the count of sha_ni
# in /proc/cpuinfo, one per processor that has them), the rotational flag of
# the disk that holds the trees, and the tree's SHA-256 floor: one
# `openssl dgst -sha256` of its largest file, warm. A group is defined by the
# SHA-256 of the whole content, and one file's digest runs on one core, so
# no comparison can end before the largest file read whole has been hashed
# once; ours / floor is printed for the warm and the cold run.
#
# Reading the ratios: ours is the whole path the window takes (walk, two
# saves of the library index, the channel's encoding on the main thread) and
# the peers only walk and compare. The comparison itself reads the start of
# each same-size file (and its end, for a large one) and reads whole only
# the files whose parts agree, many files per host call, on the host's one
# pool of readers (at least four, one per hardware thread; on a disk the
# system calls rotational, what is not in the page cache is read one file at
# a time). What
# bounds the many-small-files trees is the per-file work outside the reads:
# the walk's one status read per file, the walk's document encoded, decoded
# and read into records by the app, the two saves (the host writes the walk's
# entries it kept, with the app's groups, and flushes the file to disk), the
# entries of each comparison call encoded and decoded on their way to the
# host, and six system calls per compared file (open, fork attribute, status,
# read, status, close); the large tree is bound by SHA-256 of the largest
# copy (one thread per file): warm, every reader digests a file of its own,
# largest first; cold on a rotational disk, the holder of the disk's turn
# reads each file ahead into the page cache at the disk's pace while
# hashing threads digest behind it, so the disk is not held by a digest.
#
#   bash bench/library_duplicates.sh [BUILD_DIR] [TREES...]   (default: build-bench, every tree)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
shift || true
trees=("$@")
[ ${#trees[@]} -gt 0 ] || trees=(copies small distinct2k distinct8k large equal30k)

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBN_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target bench-library-duplicates >/dev/null
ours="$build/bin/bench-library-duplicates"
window_runs=${WINDOW_RUNS:-3}
if [ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null; then
  cmake --build "$build" --target brightnook brightnook-hostctl App >/dev/null
else
  window_runs=0
  echo "no DISPLAY (or no xdotool): the real window is not measured"
fi

missing=()
for peer in jdupes fdupes rmlint; do command -v "$peer" >/dev/null || missing+=("$peer"); done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then apt-get install -y "${missing[@]}" >/dev/null 2>&1 || true
  elif command -v sudo >/dev/null; then sudo -n apt-get install -y "${missing[@]}" >/dev/null 2>&1 || true
  fi
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/runtime"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"

now() { date +%s.%N; }
# Groups as paragraphs of paths -> one canonical text (paths sorted in a
# group, groups sorted).
canon() {
  python3 -c '
import sys
groups, cur = [], []
for line in open(sys.argv[1], encoding="utf-8", errors="surrogateescape"):
    line = line.rstrip("\n")
    if line:
        cur.append(line)
    elif cur:
        groups.append(sorted(cur)); cur = []
if cur:
    groups.append(sorted(cur))
for g in sorted(groups):
    print("\n".join(g)); print()
' "$1"
}

make_tree() {  # NAME DIR
  python3 - "$1" "$2" <<'PY'
import os, sys, random
name, root = sys.argv[1], sys.argv[2]
random.seed(11)
os.makedirs(root, exist_ok=True)
def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
def with_copies(count, folders, size_of, every=None, share=None):
    made = []
    for i in range(count):
        path = os.path.join(root, "s%03d" % (i % folders), "f%06d.bin" % i)
        copy = (i % every == every - 1) if every else (random.random() < share)
        if copy and made:
            data = made[random.randrange(len(made))]
        else:
            data = os.urandom(size_of())
            if len(made) < 20000:
                made.append(data)
        write(path, data)
if name == "copies":
    with_copies(40000, 400, lambda: random.randint(1, 32 * 1024), share=0.3)
elif name == "small":
    with_copies(100000, 500, lambda: random.randint(1, 4096), every=5)
elif name.startswith("distinct"):
    count = 2000 if name == "distinct2k" else 8000
    for i in range(count):
        write(os.path.join(root, "d%02d" % (i % 40), "f%04d.bin" % i), os.urandom(256 * 1024))
elif name == "large":
    mib = 1024 * 1024
    for size, copies in ((256, 2), (64, 4), (32, 8)):
        body = os.urandom(mib)
        for k in range(copies):
            with open(os.path.join(root, "c%d-copy%d.mov" % (size, k)), "wb") as f:
                for n in range(size):
                    f.write(body[:-8] + n.to_bytes(8, "little"))
    body = os.urandom(mib)
    for k in range(2):
        with open(os.path.join(root, "late-diff%d.mov" % k), "wb") as f:
            for n in range(128):
                f.write(body if n < 127 else body[:-1] + bytes([k]))
elif name == "equal30k":
    with_copies(30000, 300, lambda: 2048, every=10)
else:
    sys.exit("unknown tree " + name)
PY
}

best_of_two() {  # command... ; prints the better wall time
  local best=""
  for _ in 1 2; do
    local t0 t1 t
    t0=$(now); "$@" >/dev/null 2>&1 || true; t1=$(now)
    t=$(echo "$t1 - $t0" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  printf '%.3f' "$best"
}

json() { python3 -c 'import json,sys; print(json.loads(sys.argv[1])[sys.argv[2]])' "$1" "$2"; }

# The rotational flag of the disk that holds a folder (its partition's disk).
rotational() {
  local source dev
  source=$(df --output=source "$1" | tail -1)
  dev=$(lsblk -no PKNAME "$source" 2>/dev/null | head -1)
  [ -n "$dev" ] || dev=$(basename "$source")
  cat "/sys/block/$dev/queue/rotational" 2>/dev/null || echo unknown
}
# One `openssl dgst -sha256` of the folder's largest file, warm: seconds.
sha_floor() {
  local largest t0 t1
  largest=$(find "$1" -type f -printf '%s %p\n' | sort -n | tail -1 | cut -d' ' -f2-)
  cat "$largest" >/dev/null
  t0=$(now); openssl dgst -sha256 "$largest" >/dev/null; t1=$(now)
  echo "$t1 - $t0" | bc -l
}
drop_cache() { sync; echo 3 > /proc/sys/vm/drop_caches; }
# The home folder granted to the window's host, as its folder panel would.
grant_home() {
  printf '%s\n' "{\"op\": \"pick\", \"answer\": \"$1\"}" \
    '{"id": 1, "channel": "desktop", "method": "grantAccess", "args": {"kind": "developer", "reuse": false}}' \
    '{"op": "await", "id": 1}' > "$work/grant.in"
  "$build/bin/brightnook-hostctl" --home "$1" --script "$work/grant.in" >/dev/null 2>&1
}
# The window from the click to the saved comparison: the median of RUNS warm
# runs, or one cold run.
window_click() {  # HOME RUNS|cold
  if [ "$2" = cold ]; then
    python3 bench/library_duplicates/window_click.py "$build/bin/brightnook" "$1" cold
    return
  fi
  for _ in $(seq "$2"); do python3 bench/library_duplicates/window_click.py "$build/bin/brightnook" "$1"; done |
    python3 -c 'import statistics, sys
runs = [l.strip() for l in sys.stdin]
ok = sorted(float(r) for r in runs if r != "failed")
print("%.3f" % statistics.median(ok) if ok else "failed", " ".join(runs))'
}
timed() {  # command... ; prints its wall time
  local t0 t1
  t0=$(now); "$@" >/dev/null 2>&1 || true; t1=$(now)
  echo "$t1 - $t0" | bc -l
}
peer_cmd() {  # PEER DIR: sets cmd to the peer's command over DIR, listing nothing
  case $1 in
    jdupes) cmd=(jdupes -r -q "$2") ;;
    fdupes) cmd=(fdupes -r -q "$2") ;;
    rmlint) cmd=(rmlint -T df -o fdupes:/dev/null "$2") ;;
  esac
}

echo "machine: $(nproc) processors, SHA instructions (grep -c sha_ni /proc/cpuinfo): $(grep -c sha_ni /proc/cpuinfo || true)," \
  "load $(cut -d' ' -f1-3 /proc/loadavg), openssl $(openssl version | cut -d' ' -f2)"
# OPENSSL_ia32cap=":~0x20000000" hides the SHA instructions from OpenSSL, ours
# and the floor alike: a run as on a processor without them.
[ -z "${OPENSSL_ia32cap:-}" ] || echo "OPENSSL_ia32cap=$OPENSSL_ia32cap: OpenSSL's view of the processor is narrowed (ours and the floor)"

for tree in "${trees[@]}"; do
  home="$work/$tree/home"
  mkdir -p "$home"/{Desktop,Documents,Downloads,Pictures,Videos,Music,Applications}
  home=$(cd "$home" && pwd -P)
  make_tree "$tree" "$home/Documents/data"
  tar cf - "$home/Documents" 2>/dev/null | cat >/dev/null  # warm cache
  floor=$(sha_floor "$home/Documents")
  printf '== %s: disk rotational %s, SHA instructions %s, SHA-256 floor (largest file, warm) %.3f s\n' \
    "$tree" "$(rotational "$home/Documents")" "$(grep -c sha_ni /proc/cpuinfo || true)" "$floor"

  # Ours, twice (a new state folder each time); the better run counts.
  line=""; ourTotal=""
  for run in 1 2; do
    state="$work/$tree/state$run"; mkdir -p "$state"
    out=$("$ours" "$home" "$work/$tree/ours.txt" "$state" 2>/dev/null)
    total=$(json "$out" total_s)
    if [ -z "$ourTotal" ] || [ "$(echo "$total < $ourTotal" | bc -l)" = 1 ]; then ourTotal=$total; line=$out; fi
  done
  canon "$work/$tree/ours.txt" > "$work/$tree/ours.canon"
  printf '   ours: %s entries, %s groups; %.3f s (walk %.3f, comparison %.3f, of which saving %.3f); longest UI stall %s ms; peak %s MB\n' \
    "$(json "$line" entries)" "$(json "$line" groups)" "$ourTotal" "$(json "$line" walk_s)" \
    "$(json "$line" compare_s)" "$(echo "$(json "$line" compare_s) - $(json "$line" compare_before_save_s)" | bc -l)" \
    "$(python3 -c 'import json,sys; d=json.loads(sys.argv[1]); print(max(d["walk_stall_ms"], d["compare_stall_ms"]))' "$line")" \
    "$(json "$line" peak_mb)"
  printf '   in-process / floor = %5.2f\n' "$(echo "$ourTotal / $floor" | bc -l)"
  ours_name=in-process
  if [ "$window_runs" -gt 0 ]; then
    grant_home "$home"
    read -r windowTotal windowRuns <<<"$(window_click "$home" "$window_runs")"
    if [ "$windowTotal" != failed ]; then
      ourTotal=$windowTotal; ours_name=window
      printf '   window, click to the saved comparison: %.3f s (median of %s)   window / floor = %5.2f\n' \
        "$windowTotal" "$windowRuns" "$(echo "$windowTotal / $floor" | bc -l)"
    else
      echo "   window: the click did not lead to a saved comparison ($windowRuns)"
    fi
  fi

  for peer in jdupes fdupes rmlint; do
    if ! command -v "$peer" >/dev/null; then
      echo "   $peer: not installed, skipped"
      continue
    fi
    peer_cmd "$peer" "$home/Documents"
    case $peer in
      jdupes) out() { jdupes -r -q "$home/Documents"; } ;;
      fdupes) out() { fdupes -r -q "$home/Documents"; } ;;
      rmlint) out() { rmlint -T df -o fdupes:"$work/$tree/rmlint.raw" "$home/Documents" >/dev/null 2>&1; cat "$work/$tree/rmlint.raw"; } ;;
    esac
    t=$(best_of_two "${cmd[@]}")
    out > "$work/$tree/$peer.txt" 2>/dev/null || true
    canon "$work/$tree/$peer.txt" > "$work/$tree/$peer.canon"
    same=no
    cmp -s "$work/$tree/ours.canon" "$work/$tree/$peer.canon" && same=yes
    ratio=$(echo "$ourTotal / $t" | bc -l)
    printf '   %-7s %8.3f s   %s/%s = %5.2f   same groups: %s (%d groups)\n' "$peer" "$t" "$ours_name" "$peer" "$ratio" "$same" \
      "$(grep -c '^$' "$work/$tree/$peer.canon" || true)"
  done
  # Cold cache, where this user may drop it: ours, jdupes and rmlint once
  # each, the cache dropped before each.
  if [ -w /proc/sys/vm/drop_caches ]; then
    drop_cache; state="$work/$tree/state-cold"; mkdir -p "$state"
    cold=$(json "$("$ours" "$home" "$work/$tree/ours-cold.txt" "$state" 2>/dev/null)" total_s)
    printf '   cold cache: in-process %.3f s   in-process / floor = %5.2f\n' "$cold" "$(echo "$cold / $floor" | bc -l)"
    cold_name=in-process
    if [ "$window_runs" -gt 0 ]; then
      windowCold=$(window_click "$home" cold)
      if [ "$windowCold" != failed ]; then
        cold=$windowCold; cold_name=window
        printf '   cold cache: window %.3f s   window / floor = %5.2f\n' "$cold" "$(echo "$cold / $floor" | bc -l)"
      fi
    fi
    for peer in jdupes rmlint; do
      command -v "$peer" >/dev/null || continue
      peer_cmd "$peer" "$home/Documents"
      drop_cache
      t=$(timed "${cmd[@]}")
      printf '   cold cache: %-7s %8.3f s   %s/%s = %5.2f\n' "$peer" "$t" "$cold_name" "$peer" "$(echo "$cold / $t" | bc -l)"
    done
  fi
  rm -rf "$work/$tree/home"
done

echo "== opening the duplicates review of 100,000 files in 10,000 groups (list shown, longest stall):"
"$ours" --review 100000 10000 2>/dev/null || echo "   the review did not show its rows"
