#!/usr/bin/env bash
# The settings file from outside: hostile contents are kept byte for byte and
# give no grants (the host does not crash), and two hosts running on one home
# keep each other's grants.
set -euo pipefail
build=${1:?build folder}
ctl="$build/bin/brightnook-hostctl"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home/.config/BrightNook"
home=$(cd "$home" && pwd -P)
settings="$home/.config/BrightNook/settings.json"
key=brightnook.desktop.locations.v1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
source "$(dirname "$0")/lib/hostctl_session.bash"


# 1. Unreadable shapes: nested 100,000 deep, a record list with a number in
#    it, a key that does not hold a list.
mkdir -p "$home/folder"
deep=$(printf '%*s' 100000 '' | tr ' ' '[')$(printf '%*s' 100000 '' | tr ' ' ']')
record='{"id": "A", "kind": "files", "path": "/x", "bookmark": "AAAA"}'
for text in "{\"$key\": $deep}" "{\"$key\": [$record, 1]}" "{\"$key\": $record}"; do
    printf '%s' "$text" >"$settings"
    cp "$settings" "$work/before"
    "$ctl" --home "$home" --timeout 60 >"$work/out" <<JSON || fail "host exit status $?"
{"id": 1, "channel": "desktop", "method": "load"}
{"op": "await", "id": 1}
{"id": 2, "channel": "desktop", "method": "grantAccess", "args": {"kind": "files"}}
{"op": "pick", "answer": "$home/folder"}
{"op": "await", "id": 2}
{"id": 3, "channel": "desktop", "method": "load"}
{"op": "await", "id": 3}
{"id": 4, "channel": "desktop", "method": "settingsNotice"}
JSON
    grep -q '^{"id":1,"ok":{"locations":\[\]' "$work/out" || fail "grants from an unreadable file"
    grep -q '^{"id":2,"error":{"code":"denied"' "$work/out" || fail "grant into an unreadable file"
    grep -q '^{"id":3,"ok":{"locations":\[\]' "$work/out" || fail "grants after reload"
    grep -qF '{"id":4,"ok":"The settings file '"$settings"' could not be read' "$work/out" || fail "no notice naming the file"
    cmp -s "$work/before" "$settings" || fail "unreadable settings file was rewritten"
done

# 2. Two hosts on one home, twenty grants each at the same time: all forty kept.
rm -f "$settings"
grants() { # FOLDER: twenty grants of its sub-folders
    local i
    for ((i = 1; i <= 20; i++)); do
        mkdir -p "$home/$1/$i"
        printf '{"id": %d, "channel": "desktop", "method": "grantAccess", "args": {"kind": "projects"}}\n' "$i"
        printf '{"op": "pick", "answer": "%s"}\n{"op": "await", "id": %d}\n' "$home/$1/$i" "$i"
    done
}
grants a >"$work/a.in"
grants b >"$work/b.in"
"$ctl" --home "$home" --timeout 60 --script "$work/a.in" >"$work/a.out" &
first=$!
"$ctl" --home "$home" --timeout 60 --script "$work/b.in" >"$work/b.out" &
second=$!
wait "$first" || fail "first host exit status $?"
wait "$second" || fail "second host exit status $?"
cat "$work/a.out" "$work/b.out" >"$work/out"
[ "$(grep -c '"ok":{"id"' "$work/out")" = 40 ] || fail "not every grant answered ok"
for folder in a b; do
    for ((i = 1; i <= 20; i++)); do
        grep -qF "\"path\": \"$home/$folder/$i\"" "$settings" || fail "grant of $folder/$i lost"
    done
done
echo ok
