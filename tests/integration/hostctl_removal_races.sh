#!/usr/bin/env bash
# Removals from outside while another process keeps swapping names: the host
# acts only on the folder whose identity the request carries. A real folder or
# a link renamed into the place of the reviewed "build" is never removed,
# emptied or put in the Trash.
set -euo pipefail
build=${1:?build folder}
ctl="$build/bin/brightnook-hostctl"
work=$(mktemp -d)
renamer_pid=
trap 'exec 3>&- 2>/dev/null || true; touch "$work/stop"; [ -z "$renamer_pid" ] || wait "$renamer_pid"; rm -rf "$work"' EXIT
home="$work/home"
outside="$work/outside"
mkdir -p "$home" "$outside"
home=$(cd "$home" && pwd -P)
outside=$(cd "$outside" && pwd -P)
echo keep >"$outside/keep.txt"
p="$home/proj"
mkdir -p "$p"
touch "$p/pubspec.yaml"
trash="$home/.local/share/Trash"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
source "$(dirname "$0")/lib/hostctl_session.bash"

# The reviewed folder, and the request the app sends for it: the device and
# inode it measured.
review() {
    rm -rf "$p/build"
    mkdir "$p/build"
    echo reviewed >"$p/build/reviewed.txt"
    local id
    read -r -a id < <(stat -c '%d %i' "$p/build")
    printf '{"root": "%s", "path": "%s/build", "project": "%s", "kind": "Flutter build", "device": %s, "inode": %s}' \
        "$home" "$p" "$p" "${id[0]}" "${id[1]}"
}

# Keeps swapping "build" and "decoy" (three renames) until told to stop, a
# bounded number of times.
renamer() {
    local n
    for ((n = 0; n < 20000; n++)); do
        [ ! -e "$work/stop" ] || break
        mv -T "$p/build" "$p/swap" 2>/dev/null || true
        mv -T "$p/decoy" "$p/build" 2>/dev/null || true
        mv -T "$p/swap" "$p/decoy" 2>/dev/null || true
    done
}

# The decoy, whole, under one of the names the renamer uses; put back as "decoy".
check_decoy() { # KIND(folder|link) ROUND
    local at='' name
    for name in decoy build swap; do
        if [ "$1" = link ]; then
            [ -L "$p/$name" ] && at=$name
        else
            [ ! -L "$p/$name" ] && [ "$(cat "$p/$name/decoy.txt" 2>/dev/null)" = decoy ] && at=$name
        fi
    done
    [ -n "$at" ] || fail "round $2: the decoy $1 is gone"
    if [ "$1" = folder ]; then
        [ "$(ls -A "$p/$at")" = decoy.txt ] || fail "round $2: the decoy folder changed"
    fi
    [ "$(cat "$outside/keep.txt")" = keep ] || fail "round $2: the link's target changed"
    if [ "$at" != decoy ]; then
        if [ -e "$p/decoy" ] || [ -L "$p/decoy" ]; then
            mv -T "$p/decoy" "$p/other"
            mv -T "$p/$at" "$p/decoy"
            mv -T "$p/other" "$p/$at"
        else
            mv -T "$p/$at" "$p/decoy"
        fi
    fi
    [ -z "$(find "$p" -maxdepth 1 -name '.brightnook-removing-*')" ] || fail "round $2: a set-aside folder was left"
    rm -rf "$p/swap" "$p/build"
}

start 100
send '{"id": 1, "channel": "desktop", "method": "grantAccess", "args": {"kind": "developer"}}'
send '{"op": "pick", "answer": "'"$home"'"}'
sent=1
await 1
grep -q '^{"id":1,"ok":{' "$work/out" || fail "home grant"

for decoy in folder link; do
    rm -rf "$p/decoy"
    if [ "$decoy" = link ]; then
        ln -s "$outside" "$p/decoy"
    else
        mkdir "$p/decoy"
        echo decoy >"$p/decoy/decoy.txt"
    fi
    for method in trash deletePermanently; do
        # A folder swapped in before the request: refused, nothing moves.
        item=$(review)
        mv -T "$p/build" "$p/swap"
        mv -T "$p/decoy" "$p/build"
        mv -T "$p/swap" "$p/decoy"
        call "$method" "$item"
        grep -q "^{\"id\":$sent,\"error\":{\"code\":\"unavailable\"" "$work/out" || fail "$method of a swapped folder"
        check_decoy "$decoy" "swapped $method"

        for ((round = 1; round <= 12; round++)); do
            item=$(review)
            renamer &
            renamer_pid=$!
            call "$method" "$item"
            touch "$work/stop"
            wait "$renamer_pid"
            renamer_pid=
            rm "$work/stop"
            check_decoy "$decoy" "$method $round"
        done
    done
done
# Everything in the Trash is a reviewed folder.
if [ -d "$trash/files" ]; then
    for entry in "$trash/files"/* "$trash/files"/.[!.]*; do
        [ -e "$entry" ] || [ -L "$entry" ] || continue
        [ ! -L "$entry" ] || fail "a link went to the Trash: $entry"
        [ "$(cat "$entry/reviewed.txt")" = reviewed ] || fail "another folder went to the Trash: $entry"
    done
fi
stop
echo ok
