#!/usr/bin/env bash
# The desktop library through the real host: scan with progress, hash and
# compare, save and load of the index, Trash with restore, permanent removal,
# and refusals that leave every file where it was.
set -euo pipefail
build=${1:?build folder}
ctl="$build/bin/brightnook-hostctl"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home"/{Desktop,Documents,Downloads,Pictures,Movies,Music}
home=$(cd "$home" && pwd -P)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
source "$(dirname "$0")/lib/hostctl_session.bash"

# Each run starts like the app does, with "libraryLoad" (which reads the grants).
run() {
    { printf '%s\n' '{"id": 100, "channel": "desktop", "method": "libraryLoad", "args": {}}' '{"op": "await", "id": 100}'
      cat "$work/in"; } >"$work/script"
    "$ctl" --home "$home" --timeout 60 --script "$work/script" >"$work/out" 2>"$work/err" || fail "hostctl exit $?"
}
# The reply line of request N.
reply() { grep -F "{\"id\":$1," "$work/out"; }
# The entry map of PATH out of the scan reply (request 2).
entry() { reply 2 | python3 -c 'import json,sys; d=json.loads(sys.stdin.read())["ok"]; print(json.dumps([e for e in d["entries"] if e["path"]==sys.argv[1]][0]))' "$1"; }

printf 'same' >"$home/Documents/a.txt"
printf 'same' >"$home/Documents/b.txt"
printf 'other' >"$home/Downloads/c.txt"
mkdir -p "$home/Documents/node_modules" && printf 'x' >"$home/Documents/node_modules/skip.js"

cat >"$work/in" <<JSON
{"op": "pick", "answer": "$home"}
{"id": 1, "channel": "desktop", "method": "grantAccess", "args": {"kind": "developer", "reuse": false}}
{"op": "await", "id": 1}
{"op": "listen"}
{"id": 2, "channel": "desktop", "method": "libraryScan", "args": {"session": "s1"}}
{"op": "await", "id": 2}
JSON
run
expect '"session":"s1"'
expect "\"path\":\"$home/Documents/a.txt\""
expect "\"area\":\"downloads\""
grep -qF "skip.js" "$work/out" && fail "walked into node_modules"
a=$(entry "$home/Documents/a.txt")
b=$(entry "$home/Documents/b.txt")
scan=$(reply 2 | python3 -c 'import json,sys; print(json.dumps(json.loads(sys.stdin.read())["ok"]))')

# Hash both, save and load the index, trash one as a duplicate, restore it.
cat >"$work/in" <<JSON
{"id": 3, "channel": "desktop", "method": "libraryHash", "args": {"entry": $a}}
{"op": "await", "id": 3}
{"id": 30, "channel": "desktop", "method": "libraryCompare", "args": {"entries": [$a, $b, {"path": "/etc/passwd"}], "whole": false}}
{"op": "await", "id": 30}
{"id": 4, "channel": "desktop", "method": "librarySave", "args": $scan}
{"op": "await", "id": 4}
{"id": 5, "channel": "desktop", "method": "libraryLoad", "args": {}}
{"op": "await", "id": 5}
{"id": 6, "channel": "desktop", "method": "libraryTrash", "args": {"entry": $b, "keeper": $a}}
{"op": "await", "id": 6}
JSON
run
expect '{"id":3,"ok":"'"$(printf same | sha256sum | cut -d' ' -f1)"'"}'
same=$(printf same | sha256sum | cut -d' ' -f1)
expect '{"id":30,"ok":[{"digest":"'"$same"'","whole":true},{"digest":"'"$same"'","whole":true},{"error":"access"}]}'
expect '{"id":4,"ok":null}'
reply 5 | grep -qF '"scan":{"version":1' || fail "no stored scan"
[ -f "$home/.local/share/BrightNook/SavedScans/library-scan.json" ] || fail "no index file"
token=$(reply 6 | sed -n 's/.*"ok":"\([^"]*\)".*/\1/p')
[ -n "$token" ] || fail "no undo token"
[ ! -e "$home/Documents/b.txt" ] && [ -e "$home/.local/share/Trash/files/b.txt" ] || fail "not in the Trash"
# The desktop's own Trash sees it (glib's gio, in a private session bus).
if command -v gio >/dev/null 2>&1 && command -v dbus-run-session >/dev/null 2>&1; then
    HOME="$home" XDG_DATA_HOME="$home/.local/share" dbus-run-session -- gio trash --list 2>/dev/null |
        grep -qF "$home/Documents/b.txt" || fail "gio trash --list does not show b.txt"
fi
# The undo records live in the host's memory: restore in the same run.
cat >"$work/in" <<JSON
{"id": 7, "channel": "desktop", "method": "libraryTrash", "args": {"entry": $a}}
{"op": "await", "id": 7}
JSON
run
token=$(reply 7 | sed -n 's/.*"ok":"\([^"]*\)".*/\1/p')
[ -n "$token" ] || fail "no undo token for a.txt"
# A token of another run is unknown: conflict, nothing moves.
cat >"$work/in" <<JSON
{"id": 8, "channel": "desktop", "method": "libraryRestore", "args": {"token": "$token"}}
{"op": "await", "id": 8}
JSON
run
expect '{"id":8,"error":{"code":"conflict"'
[ -e "$home/.local/share/Trash/files/a.txt" ] || fail "left the Trash"

# Trash and restore within one run; the restore does not overwrite.
printf 'keep' >"$home/Music/m.txt"
cat >"$work/in" <<JSON
{"id": 2, "channel": "desktop", "method": "libraryScan", "args": {"session": "s2"}}
{"op": "await", "id": 2}
JSON
run
m=$(entry "$home/Music/m.txt")
mkfifo "$work/fifo"
: >"$work/out"  # no replies of the last run for the waits below to find
"$ctl" --home "$home" --timeout 60 <"$work/fifo" >"$work/out" 2>"$work/err" &
pid=$!
exec 3>"$work/fifo"
printf '%s\n' '{"id": 100, "channel": "desktop", "method": "libraryLoad", "args": {}}' '{"op": "await", "id": 100}' >&3
printf '%s\n' '{"id": 1, "channel": "desktop", "method": "libraryTrash", "args": {"entry": '"$m"'}}' '{"op": "await", "id": 1}' >&3
for _ in $(seq 100); do grep -q '^{"id":1,' "$work/out" && break; sleep 0.1; done
token=$(reply 1 | sed -n 's/.*"ok":"\([^"]*\)".*/\1/p')
[ -n "$token" ] || { exec 3>&-; wait $pid || true; fail "no token"; }
printf 'in the way' >"$home/Music/m.txt"
printf '%s\n' '{"id": 2, "channel": "desktop", "method": "libraryRestore", "args": {"token": "'"$token"'"}}' '{"op": "await", "id": 2}' >&3
for _ in $(seq 100); do grep -q '^{"id":2,' "$work/out" && break; sleep 0.1; done
rm "$home/Music/m.txt"
printf '%s\n' '{"id": 3, "channel": "desktop", "method": "libraryRestore", "args": {"token": "'"$token"'"}}' '{"op": "await", "id": 3}' >&3
exec 3>&-
wait $pid
expect '{"id":2,"error":{"code":"conflict"'
expect "{\"id\":3,\"ok\":{\"root\":\"$home\",\"path\":\"$home/Music/m.txt\""
[ "$(cat "$home/Music/m.txt")" = keep ] || fail "restored the wrong contents"

# A file replaced since the scan, and a damaged index: refused, untouched.
printf 'new' >"$home/Documents/c2.txt"
cat >"$work/in" <<JSON
{"id": 2, "channel": "desktop", "method": "libraryScan", "args": {"session": "s3"}}
{"op": "await", "id": 2}
JSON
run
c2=$(entry "$home/Documents/c2.txt")
rm "$home/Documents/c2.txt"; printf 'replaced' >"$home/Documents/c2.txt"
printf '{broken' >"$home/.local/share/BrightNook/SavedScans/library-scan.json"
cat >"$work/in" <<JSON
{"id": 9, "channel": "desktop", "method": "libraryDeletePermanently", "args": {"entry": $c2}}
{"op": "await", "id": 9}
{"id": 10, "channel": "desktop", "method": "libraryLoad", "args": {}}
{"op": "await", "id": 10}
{"id": 11, "channel": "desktop", "method": "librarySave", "args": {"version": 1, "entries": [], "scannedAt": {"\$double": "NaN"}}}
{"op": "await", "id": 11}
{"id": 12, "channel": "desktop", "method": "libraryCancel"}
{"id": 13, "channel": "desktop", "method": "libraryHash", "args": {"entry": $c2}}
{"op": "awaitAll"}
JSON
run
expect '{"id":9,"error":{"code":"changed"'
[ "$(cat "$home/Documents/c2.txt")" = replaced ] || fail "touched the replaced file"
reply 10 | grep -qF '"scan"' && fail "a damaged index gave a scan"
expect '{"id":11,"error":{"code":"unavailable"'
expect '{"id":13,"error":{"code":"cancelled"'

# "librarySaveWalk": the entries the host kept of its last walk, stored with
# the groups the app sends (cut to those entries); another walk's session, or
# one after a load, stores nothing; a malformed call is refused.
printf 'same' >"$home/Documents/d.txt"
printf 'same' >"$home/Documents/e.txt"
doc="$home/Documents"
saveWalk() {  # SESSION GROUPS
    printf '{"session": "%s", "groups": %s, "scannedAt": 5, "duplicatesChecked": true, "skipped": 0, "complete": true}' "$1" "$2"
}
cat >"$work/in" <<JSON
{"id": 20, "channel": "desktop", "method": "libraryScan", "args": {"session": "s4"}}
{"op": "await", "id": 20}
{"id": 21, "channel": "desktop", "method": "librarySaveWalk", "args": $(saveWalk s3 '[]')}
{"op": "await", "id": 21}
{"id": 22, "channel": "desktop", "method": "librarySaveWalk", "args": $(saveWalk s4 "[[\"$doc/d.txt\", \"$doc/e.txt\"], [\"$doc/d.txt\", \"/etc/passwd\"]]")}
{"op": "await", "id": 22}
{"id": 23, "channel": "desktop", "method": "libraryLoad", "args": {}}
{"op": "await", "id": 23}
{"id": 24, "channel": "desktop", "method": "librarySaveWalk", "args": $(saveWalk s4 '[]')}
{"op": "await", "id": 24}
{"id": 25, "channel": "desktop", "method": "librarySaveWalk", "args": {"session": "s4", "groups": 5}}
{"op": "await", "id": 25}
JSON
run
expect '{"id":21,"ok":false}'
expect '{"id":22,"ok":true}'
reply 23 | python3 -c '
import json, sys
scan = json.loads(sys.stdin.read())["ok"]["scan"]
doc = sys.argv[1]
assert scan["groups"] == [[doc + "/d.txt", doc + "/e.txt"]], scan["groups"]
assert scan["duplicatesChecked"] is True and scan["scannedAt"] == 5
assert doc + "/e.txt" in [e["path"] for e in scan["entries"]]
' "$doc" || fail "the walk was not stored with its groups"
expect '{"id":24,"ok":false}'
expect '{"id":25,"error":{"code":"unavailable"'

# Numbers out of range are refused, and the walk stays held for a save in range.
walkSave() {  # SCANNED_AT SKIPPED
    printf '{"session": "s5", "groups": [], "scannedAt": {"$int64": %s}, "duplicatesChecked": false, "skipped": {"$int64": %s}, "complete": true}' "$1" "$2"
}
{ printf '%s\n' '{"id": 30, "channel": "desktop", "method": "libraryScan", "args": {"session": "s5"}}' '{"op": "await", "id": 30}'
  id=31
  for numbers in "5 -5" "9223372036854775807 0" "-1 0" "0 0" "253402300800000 0" "5 -9223372036854775808"; do
      printf '{"id": %d, "channel": "desktop", "method": "librarySaveWalk", "args": %s}\n{"op": "await", "id": %d}\n' \
          "$id" "$(walkSave $numbers)" "$id"
      id=$((id + 1))
  done
  printf '{"id": 40, "channel": "desktop", "method": "librarySaveWalk", "args": %s}\n' "$(walkSave 253402300799999 7)"
} >"$work/in"
run
for id in 31 32 33 34 35 36; do
    expect "{\"id\":$id,\"error\":{\"code\":\"unavailable\""
done
expect '{"id":40,"ok":true}'
python3 -c '
import json, sys
scan = json.load(open(sys.argv[1]))
assert scan["scannedAt"] == 253402300799999 and scan["skipped"] == 7, scan
' "$home/.local/share/BrightNook/SavedScans/library-scan.json" || fail "the save in range was not stored"
echo ok
