#!/usr/bin/env bash
# Benchmark: the app's duplicate check (library controller, gateway, codec
# and the real host bridge in one process, no window) against jdupes -r,
# fdupes -r and rmlint over the same folders, warm cache, same run, on three
# trees:
#   distinct  many equal-size files with different contents
#   large     large true duplicates (and equal-size files that differ)
#   small     100,000 small files, a fifth of them copies
# Prints, per tree, the wall time of each (ours: walk + comparison, and the
# comparison alone), the ratio of ours to each peer, and whether every peer
# found the same duplicate groups. A peer that is not installed is skipped.
#
#   bash bench/library_duplicates.sh [BUILD_DIR] [SMALL_FILES]   (default: build, 100000)
#
# Reading the ratios: the app hashes the whole content of every same-size
# file with SHA-256, one "libraryHash" call at a time, and the host checks
# each file against its grant and the disk before and after reading it. The
# peers read only a prefix of files whose sizes match and use faster
# non-cryptographic hashes, so on the equal-size distinct tree they read a
# small part of what we read. What would close the gaps: a first round that
# hashes the first 4 KiB of each candidate and sends only prefix matches to
# the full hash; several files per host call (or a worker pool behind the
# channel) so the per-call cost and the single reading thread stop limiting
# the many-small-files case. Per call the host makes one lookup of the file
# that refuses links and one status read of each folder up to the grant
# folder, before the read and again after it, and reads the opened file's
# status before and after; walking down from a grant folder opened once per
# run would shorten those lookups.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
small=${2:-100000}
if [ ! -x "$build/bin/bench-library-duplicates" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBN_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target bench-library-duplicates >/dev/null
ours="$build/bin/bench-library-duplicates"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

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
  python3 - "$1" "$2" "$small" <<'PY'
import os, sys, random
name, root, small = sys.argv[1], sys.argv[2], int(sys.argv[3])
random.seed(11)
os.makedirs(root, exist_ok=True)
def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
if name == "distinct":
    # 2,000 files of 256 KiB, all different: every one is a candidate.
    for i in range(2000):
        write(os.path.join(root, "d%02d" % (i % 40), "f%04d.bin" % i), os.urandom(256 * 1024))
elif name == "large":
    # 4 groups of two 128 MiB copies, and two more 128 MiB files that differ only at the end.
    chunk = 1024 * 1024
    for g in range(4):
        body = os.urandom(chunk)
        for k in range(2):
            with open(os.path.join(root, "g%d-copy%d.mov" % (g, k)), "wb") as f:
                for n in range(128):
                    f.write(body[:-8] + n.to_bytes(8, "little"))
    for k in range(2):
        body = os.urandom(chunk)
        with open(os.path.join(root, "late-diff%d.mov" % k), "wb") as f:
            for n in range(128):
                f.write(body)
else:
    # SMALL files of 1 to 4,096 bytes; every fifth is a copy of an earlier one.
    made = []
    for i in range(small):
        path = os.path.join(root, "s%03d" % (i % 500), "f%06d.txt" % i)
        if i % 5 == 4 and made:
            data = made[random.randrange(len(made))]
        else:
            data = os.urandom(random.randint(1, 4096))
            if len(made) < 20000:
                made.append(data)
        write(path, data)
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

for tree in distinct large small; do
  home="$work/$tree/home"
  data="$home/Documents/data"
  mkdir -p "$home"/{Desktop,Documents,Downloads,Pictures,Videos,Music,Applications}
  home=$(cd "$home" && pwd -P)
  data="$home/Documents/data"
  make_tree "$tree" "$data"
  tar cf - "$home/Documents" 2>/dev/null | cat >/dev/null  # warm cache

  # Ours, twice (a new state folder each time); the better run counts.
  line=""; ourTotal=""
  for run in 1 2; do
    state="$work/$tree/state$run"; mkdir -p "$state"
    out=$("$ours" "$home" "$work/$tree/ours.txt" "$state")
    total=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["total_s"])' "$out")
    if [ -z "$ourTotal" ] || [ "$(echo "$total < $ourTotal" | bc -l)" = 1 ]; then ourTotal=$total; line=$out; fi
  done
  canon "$work/$tree/ours.txt" > "$work/$tree/ours.canon"
  echo "== $tree: ours $line"

  for peer in jdupes fdupes rmlint; do
    if ! command -v "$peer" >/dev/null; then
      echo "   $peer: not installed, skipped"
      continue
    fi
    case $peer in
      jdupes) cmd=(jdupes -r -q "$home/Documents"); out() { jdupes -r -q "$home/Documents"; } ;;
      fdupes) cmd=(fdupes -r -q "$home/Documents"); out() { fdupes -r -q "$home/Documents"; } ;;
      rmlint) cmd=(rmlint -T df -o fdupes:/dev/null "$home/Documents")
              out() { rmlint -T df -o fdupes:"$work/$tree/rmlint.raw" "$home/Documents" >/dev/null 2>&1; cat "$work/$tree/rmlint.raw"; } ;;
    esac
    t=$(best_of_two "${cmd[@]}")
    out > "$work/$tree/$peer.txt" 2>/dev/null || true
    canon "$work/$tree/$peer.txt" > "$work/$tree/$peer.canon"
    same=no
    cmp -s "$work/$tree/ours.canon" "$work/$tree/$peer.canon" && same=yes
    ratio=$(echo "$ourTotal / $t" | bc -l)
    printf '   %-7s %8.3f s   ours/%s = %5.2f   same groups: %s (%d groups)\n' "$peer" "$t" "$peer" "$ratio" "$same" \
      "$(grep -c '^$' "$work/$tree/$peer.canon" || true)"
  done
  rm -rf "$work/$tree/home"
done
