#!/usr/bin/env bash
# The media and system channels through the real host, typed values and the
# driver's exit status.
set -euo pipefail
build=${1:?build folder}
ctl="$build/bin/brightnook-hostctl"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
source "$(dirname "$0")/lib/hostctl_session.bash"


"$ctl" --home "$home" --timeout 60 >"$work/out" <<'JSON'
{"id": 1, "channel": "media", "method": "localStatePath"}
{"id": 2, "channel": "media", "method": "storage"}
{"id": 3, "channel": "media", "method": "beginScan"}
{"id": 4, "channel": "system", "method": "open", "args": {"tool": "trash"}}
{"id": 5, "channel": "system", "method": "open", "args": {"tool": "messages"}}
{"id": 6, "channel": "system", "method": "open"}
{"id": 7, "channel": "system", "method": "close", "args": {"tool": "trash"}}
{"id": 8, "channel": "system", "method": "open", "args": {"tool": "downloads"}}
{"id": 9, "channel": "desktop", "method": "libraryReveal", "args": {"entry": {"$bytes": "AAEC"}, "n": {"$double": "NaN"}, "big": {"$int64": 5}}}
JSON
expect '{"id":1,"ok":"'"$home"'/.local/share/BrightNook/local-state.json"}'
[ -d "$home/.local/share" ] || fail "data folder not created"
[ ! -e "$home/.local/share/BrightNook" ] || fail "BrightNook folder created"
grep -qE '^\{"id":2,"ok":\{"capacity":[0-9]+,"available":[0-9]+,"label":"Computer storage","free":[0-9]+\}\}$' "$work/out" \
    || fail "storage reply"
expect '{"id":3,"notImplemented":true}'
expect '{"opened":{"tool":"trash","kind":"folder","target":"trash:///"}}'
expect '{"id":4,"ok":true}'
expect '{"id":5,"ok":false}'
expect '{"id":6,"ok":false}'
expect '{"id":7,"ok":false}'
expect '{"opened":{"tool":"downloads","kind":"folder","target":"file://'"$home"'/Downloads"}}'
expect '{"id":8,"ok":true}'
expect '{"id":9,"ok":false}'
[ "$(grep -c '"opened"' "$work/out")" = 2 ] || fail "only trash and downloads open something"

# Capacity and free space are those of statvfs on the home folder.
read -r blocks frsize avail < <(stat -f -c '%b %S %a' "$home")
expect "\"capacity\":$((blocks * frsize)),"

# An unreadable input line: exit status 2.
set +e
echo '{"id": 1, "channel": "desktop"' | "$ctl" --home "$home" --timeout 60 >"$work/out" 2>"$work/err"
status=$?
set -e
[ "$status" = 2 ] || fail "bad line gave $status"
grep -q 'line 1' "$work/err" || fail "bad line not named"
echo "hostctl_channels: ok"
