#!/usr/bin/env bash
# Two copies of the host with their own homes, hence their own data folders
# and removal turns, over one shared folder both were granted: they remove
# the copies of duplicate pairs crosswise (copy 1 keeps a and removes b, copy
# 2 keeps b and removes a), by permanent deletion and by the Trash. Exactly
# one copy of every pair is removed and the other stays where it was. Run
# twice: both copies as this user, and (where this runs as root) the second
# copy as another user who may read and change the shared folder.
set -euo pipefail
build=${1:?build folder}
ctl="$build/bin/brightnook-hostctl"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
pairs=300

fail() { echo "FAIL: $*" >&2; exit 1; }

# crosswise WORK [USER-ID]: the second copy runs as USER-ID when given.
crosswise() {
    local dir=$1 uid=${2:-} n i
    local shared="$dir/shared" as2=()
    mkdir -p "$dir/home1" "$dir/home2" "$shared"
    shared=$(cd "$shared" && pwd -P)
    if [ -n "$uid" ]; then
        chmod 755 "$dir"
        chmod 777 "$shared"
        chown "$uid:$uid" "$dir/home2"
        as2=(setpriv --reuid="$uid" --regid="$uid" --clear-groups)
    fi
    for ((i = 1; i <= pairs; i++)); do
        echo "pair $i" >"$shared/a$i.txt"
        echo "pair $i" >"$shared/b$i.txt"
    done

    # Each copy is granted the shared folder and scans it; its own scan's
    # entries go into its requests, as the app's would.
    for n in 1 2; do
        local as=()
        [ "$n" = 1 ] || as=("${as2[@]}")
        cat >"$dir/grant$n" <<JSON
{"op": "pick", "answer": "$shared"}
{"id": 1, "channel": "desktop", "method": "grantAccess", "args": {"kind": "files", "reuse": false}}
{"op": "await", "id": 1}
{"id": 2, "channel": "desktop", "method": "libraryScan", "args": {"session": "pairs"}}
{"op": "await", "id": 2}
JSON
        "${as[@]}" "$ctl" --home "$dir/home$n" --timeout 60 --script "$dir/grant$n" >"$dir/scan$n" 2>"$dir/err$n" ||
            fail "copy $n: scan exit status $?"
        # Odd pairs are deleted, even pairs go to the Trash; each request
        # waits for the one before, as the app's removals do.
        python3 - "$dir/scan$n" "$shared" "$n" "$pairs" >"$dir/script$n" <<'PY' || fail "copy $n: no scan reply"
import json, sys
scan_file, shared, copy, pairs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
reply = next(json.loads(line) for line in open(scan_file) if line.startswith('{"id":2,'))
entries = {e["path"]: e for e in reply["ok"]["entries"]}
print(json.dumps({"id": 1, "channel": "desktop", "method": "libraryLoad", "args": {}}))
print(json.dumps({"op": "await", "id": 1}))
for i in range(1, pairs + 1):
    gone, keep = ("b", "a") if copy == "1" else ("a", "b")
    method = "libraryDeletePermanently" if i % 2 else "libraryTrash"
    args = {"entry": entries[f"{shared}/{gone}{i}.txt"], "keeper": entries[f"{shared}/{keep}{i}.txt"]}
    print(json.dumps({"id": i + 1, "channel": "desktop", "method": method, "args": args}))
    print(json.dumps({"op": "await", "id": i + 1}))
PY
    done

    "$ctl" --home "$dir/home1" --timeout 100 --script "$dir/script1" >"$dir/out1" 2>"$dir/err1" &
    local copy1=$!
    "${as2[@]}" "$ctl" --home "$dir/home2" --timeout 100 --script "$dir/script2" >"$dir/out2" 2>"$dir/err2" &
    local copy2=$!
    wait "$copy1" || fail "copy 1 exit status $?"
    wait "$copy2" || fail "copy 2 exit status $?"

    local both=0 none=0 a b
    for ((i = 1; i <= pairs; i++)); do
        a=0 b=0
        [ ! -e "$shared/a$i.txt" ] || a=1
        [ ! -e "$shared/b$i.txt" ] || b=1
        ((a + b > 0)) || both=$((both + 1))
        ((a + b < 2)) || none=$((none + 1))
    done
    [ "$both" -eq 0 ] || fail "${uid:+another user: }both copies removed in $both of $pairs pairs"
    [ "$none" -eq 0 ] || fail "${uid:+another user: }neither copy removed in $none of $pairs pairs"
    # Each removal went through or was refused because its kept copy was
    # gone: every request has its answer.
    for n in 1 2; do
        [ "$(grep -c '^{"id":' "$dir/out$n")" -eq $((pairs + 1)) ] || fail "copy $n: replies missing"
    done
}

crosswise "$work/one-user"
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null 2>&1; then
    crosswise "$work/two-users" 65534
fi
echo ok
