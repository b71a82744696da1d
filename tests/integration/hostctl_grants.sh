#!/usr/bin/env bash
# Folder grants through the real host: the held panel and the busy gate,
# wrong locations, reuse, forgetting, and a settings file that cannot be read.
set -euo pipefail
build=${1:?build folder}
ctl="$build/bin/brightnook-hostctl"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home/Downloads" "$home/Documents"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
source "$(dirname "$0")/lib/hostctl_session.bash"


# 1. A held panel keeps the bridge busy; the probe and cancel still answer.
"$ctl" --home "$home" --timeout 60 >"$work/out" <<JSON
{"id": 1, "channel": "desktop", "method": "grantAccess", "args": {"kind": "downloads"}}
{"op": "pick", "answer": "hold"}
{"id": 2, "channel": "desktop", "method": "load"}
{"id": 3, "channel": "desktop", "method": "noSuchMethod"}
{"id": 4, "channel": "desktop", "method": "libraryProgressAvailable"}
{"id": 5, "channel": "desktop", "method": "libraryCancel"}
{"op": "await", "id": 5}
{"op": "pick", "answer": "$home/Documents"}
{"op": "await", "id": 1}
{"id": 6, "channel": "desktop", "method": "noSuchMethod"}
{"id": 7, "channel": "desktop", "method": "grantAccess", "args": {"kind": "Developer"}}
JSON
expect '{"panel":{"title":"Choose Downloads","message":"Allow your Downloads folder once to review files and move confirmed selections to Trash.","directory":"'"$home"'/Downloads","prompt":"Use this folder"}}'
expect '{"id":2,"error":{"code":"busy","message":"Finish the current operation first.","details":null}}'
expect '{"id":3,"error":{"code":"busy","message":"Finish the current operation first.","details":null}}'
expect '{"id":4,"ok":true}'
expect '{"id":5,"ok":null}'
expect '{"id":1,"error":{"code":"wrongLocation","message":"Select your Downloads folder.","details":null}}'
expect '{"id":6,"notImplemented":true}'
expect '{"id":7,"notImplemented":true}'
[ "$(grep -c '"panel"' "$work/out")" = 1 ] || fail "one panel expected"

# 2. A home grant, reused for downloads without a panel; forget removes it.
"$ctl" --home "$home" --timeout 60 >"$work/out" <<JSON
{"id": 1, "channel": "desktop", "method": "grantAccess", "args": {"kind": "developer"}}
{"op": "pick", "answer": "$home"}
{"op": "await", "id": 1}
{"id": 2, "channel": "desktop", "method": "grantAccess", "args": {"kind": "downloads", "reuse": true}}
{"op": "await", "id": 2}
JSON
id=$(grep -o '"id":1,"ok":{"id":"[0-9A-F-]*"' "$work/out" | sed 's/.*"id":"//; s/"$//')
[ ${#id} = 36 ] || fail "grant id"
expect '{"id":2,"ok":{"id":"'"$id"'","kind":"developer","path":"'"$home"'","available":true}}'
[ "$(grep -c '"panel"' "$work/out")" = 1 ] || fail "reuse opened a panel"
grep -qF "\"$id\"" "$home/.config/BrightNook/settings.json" || fail "grant not stored"
[ "$(stat -c %a "$home/.config/BrightNook/settings.json")" = 600 ] || fail "settings mode"

"$ctl" --home "$home" --timeout 60 >"$work/out" <<JSON
{"id": 1, "channel": "desktop", "method": "load"}
{"op": "await", "id": 1}
{"id": 2, "channel": "desktop", "method": "forgetAccess", "args": {"id": "$id"}}
{"op": "await", "id": 2}
{"id": 3, "channel": "desktop", "method": "load"}
JSON
expect '{"id":1,"ok":{"locations":[{"id":"'"$id"'","kind":"developer","path":"'"$home"'","available":true}]}}'
expect '{"id":2,"ok":null}'
expect '{"id":3,"ok":{"locations":[]}}'

# 3. A settings file that cannot be parsed gives no grants and keeps its bytes;
# a grant is refused with the sentence that says why.
printf '{"brightnook.desktop.locations.v1": [' >"$home/.config/BrightNook/settings.json"
cp "$home/.config/BrightNook/settings.json" "$work/before"
"$ctl" --home "$home" --timeout 60 >"$work/out" <<JSON
{"id": 1, "channel": "desktop", "method": "load"}
{"op": "await", "id": 1}
{"id": 2, "channel": "desktop", "method": "grantAccess", "args": {"kind": "files"}}
{"op": "pick", "answer": "$home/Documents"}
JSON
expect '{"id":1,"ok":{"locations":[]}}'
expect '{"id":2,"error":{"code":"denied","message":"The settings file '"$home"'/.config/BrightNook/settings.json could not be read, so saved access is not used; it was kept unchanged. Fix or remove it, then open BrightNook again.","details":null}}'
cmp -s "$work/before" "$home/.config/BrightNook/settings.json" || fail "broken settings file was rewritten"
echo "hostctl_grants: ok"
