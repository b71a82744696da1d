#!/usr/bin/env bash
# A termination signal waits only for a removal of its own process: an idle
# copy of the host ends at once on SIGTERM while another copy with the same
# data folder is stopped (SIGSTOP) in the middle of a permanent deletion, and
# that deletion still finishes once the other copy goes on.
set -euo pipefail
build=${1:?build folder}
ctl="$build/bin/brightnook-hostctl"
work=$(mktemp -d)
idle=
trap 'exec 3>&- 4>&- 2>/dev/null || true; for p in ${pid:-} $idle; do kill -CONT "$p" 2>/dev/null || true; kill -9 "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home"
home=$(cd "$home" && pwd -P)
journal="$home/.local/share/BrightNook/removals"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
source "$(dirname "$0")/lib/hostctl_session.bash"

state() { cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null || echo gone; }

# The request the app sends for the build folder PATH: the device and inode it measured.
folder_item() {
    local id
    read -r -a id < <(stat -c '%d %i' "$1")
    printf '{"root": "%s", "path": "%s", "project": "%s", "kind": "Flutter build", "device": %s, "inode": %s}' \
        "$home" "$1" "$(dirname "$1")" "${id[0]}" "${id[1]}"
}

start 60
send '{"id": 1, "channel": "desktop", "method": "grantAccess", "args": {"kind": "developer"}}'
send '{"op": "pick", "answer": "'"$home"'"}'
sent=1
await 1
stop

# The idle copy: started, answered once, and then left waiting for input.
# Its exit status is written when it ends.
mkfifo "$work/idle-in"
(
    status=0
    bash -c 'echo $$ >"$1"; exec "${@:2}"' _ "$work/idle-pid" "$ctl" --home "$home" --timeout 100 \
        <"$work/idle-in" >"$work/idle-out" 2>/dev/null || status=$?
    echo "$status" >"$work/idle-status"
) 2>/dev/null &
exec 4>"$work/idle-in"
for ((i = 0; i < 3000; i++)); do
    [ ! -s "$work/idle-pid" ] || break
    sleep 0.02
done
idle=$(cat "$work/idle-pid")
printf '%s\n' '{"id": 1, "channel": "desktop", "method": "load", "args": null}' '{"op": "await", "id": 1}' >&4
for ((i = 0; i < 3000; i++)); do
    grep -q '^{"id":1,' "$work/idle-out" && break
    sleep 0.02
done
grep -q '^{"id":1,"ok"' "$work/idle-out" || fail "the idle copy did not answer"

# The removing copy is stopped while its deletion's record is on disk, which
# it writes after taking the removal turn and drops when the folder is gone.
# The record may go before the stop lands: then the round is tried again.
p="$home/proj"
caught=0
for ((round = 1; round <= 10 && caught == 0; round++)); do
    mkdir -p "$p/build/lib"
    touch "$p/pubspec.yaml"
    (cd "$p/build/lib" && seq 1 20000 | xargs touch)
    start 60
    call load 'null'
    request deletePermanently "$(folder_item "$p/build")"
    send '{"op": "await", "id": '"$sent"'}'
    for ((i = 0; i < 200000; i++)); do
        compgen -G "$journal/*.removal" >/dev/null && break
        grep -q "^{\"id\":$sent," "$work/out" && break
    done
    kill -STOP "$pid"
    if compgen -G "$journal/*.removal" >/dev/null; then
        caught=1
    else
        kill -CONT "$pid"
        await "$sent"
        stop
    fi
done
[ "$caught" = 1 ] || fail "no round stopped the deletion while its record was on disk"

# The idle copy ends by the signal; it must not wait for the stopped copy.
kill -TERM "$idle"
for ((i = 0; i < 1000; i++)); do
    [ ! -s "$work/idle-status" ] || break
    sleep 0.02
done
[ -s "$work/idle-status" ] || fail "the idle copy waited for the other copy's removal"
idle=
[ "$(state "$pid")" = T ] || fail "the removing copy is no longer stopped"
[ "$(cat "$work/idle-status")" = 143 ] || fail "the idle copy ended with status $(cat "$work/idle-status"), not by SIGTERM"
compgen -G "$journal/*.removal" >/dev/null || fail "the deletion's record went while it was stopped"

# The stopped copy goes on and finishes its deletion.
kill -CONT "$pid"
await "$sent"
grep -q "^{\"id\":$sent,\"ok\":null" "$work/out" || fail "the deletion did not finish"
stop
[ ! -e "$p/build" ] || fail "the build folder is still there"
echo ok
