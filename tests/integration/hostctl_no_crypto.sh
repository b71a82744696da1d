#!/usr/bin/env bash
# Without libcrypto no file can be hashed: "libraryHash" and "libraryCompare"
# say so and name the package to install, instead of blaming the file's
# permissions. libcrypto is hidden in a mount namespace of our own (skipped
# where the system gives none).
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

mapfile -t libraries < <(ldconfig -p | awk '/libcrypto\.so\.3 / {print $NF}' | xargs -r readlink -f | sort -u)
[ ${#libraries[@]} -gt 0 ] || { echo "skipped: no libcrypto.so.3 to hide"; exit 77; }
hide=""
for library in "${libraries[@]}"; do
    hide+="mount --bind /dev/null '$library' && "
done
unshare -rm sh -c "$hide true" 2>/dev/null || { echo "skipped: libcrypto cannot be hidden here"; exit 77; }

printf 'same' >"$home/Documents/a.txt"
cat >"$work/script" <<JSON
{"id": 100, "channel": "desktop", "method": "libraryLoad", "args": {}}
{"op": "await", "id": 100}
{"op": "pick", "answer": "$home"}
{"id": 1, "channel": "desktop", "method": "grantAccess", "args": {"kind": "developer", "reuse": false}}
{"op": "await", "id": 1}
{"id": 2, "channel": "desktop", "method": "libraryScan", "args": {"session": "s1"}}
{"op": "await", "id": 2}
JSON
"$ctl" --home "$home" --timeout 60 --script "$work/script" >"$work/out" 2>"$work/err" || fail "hostctl exit $?"
a=$(grep -F '{"id":2,' "$work/out" | python3 -c 'import json,sys; d=json.loads(sys.stdin.read())["ok"]; print(json.dumps([e for e in d["entries"] if e["path"].endswith("/a.txt")][0]))')

cat >"$work/script" <<JSON
{"id": 100, "channel": "desktop", "method": "libraryLoad", "args": {}}
{"op": "await", "id": 100}
{"id": 3, "channel": "desktop", "method": "libraryHash", "args": {"entry": $a}}
{"op": "await", "id": 3}
{"id": 4, "channel": "desktop", "method": "libraryCompare", "args": {"entries": [$a], "whole": true}}
{"op": "await", "id": 4}
JSON
unshare -rm sh -c "$hide exec \"\$0\" --home '$home' --timeout 60 --script '$work/script'" "$ctl" \
    >"$work/out" 2>"$work/err" || fail "hostctl exit $?"
sentence='"message":"Files cannot be hashed because libcrypto is missing. Install the libssl3 package and restart BrightNook."'
expect "{\"id\":3,\"error\":{\"code\":\"unavailable\",$sentence"
expect "{\"id\":4,\"error\":{\"code\":\"unavailable\",$sentence"
grep -qF "No file can be hashed" "$work/err" || fail "the cause was not logged"
echo ok
