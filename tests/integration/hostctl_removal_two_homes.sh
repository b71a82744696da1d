#!/usr/bin/env bash
# Two copies of the program with data folders (and runtime folders) of their
# own, both granted one shared folder, delete the copies of duplicate pairs
# crosswise at the same time: the first keeps a and deletes b, the second
# keeps b and deletes a. At least one copy of every pair must stay.
set -euo pipefail
build=${1:?build folder}
ctl="$build/bin/brightnook-hostctl"
work=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null || true; [ -z "${pid:-}" ] || kill -9 "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
source "$(dirname "$0")/lib/hostctl_session.bash"
source "$(dirname "$0")/lib/hostctl_removal.bash"

mkdir -p "$work/shared" "$work/one" "$work/two"
shared=$(cd "$work/shared" && pwd -P)
pairs=300
for ((i = 1; i <= pairs; i++)); do
    echo "pair $i" >"$shared/a$i.txt"
    echo "pair $i" >"$shared/b$i.txt"
done

# Each copy is granted the shared folder and scans it into its own library;
# the entries of its scan go to $work/HOST-a1 ... $work/HOST-bN.
for host in one two; do
    home=$(cd "$work/$host" && pwd -P)
    mkdir -p "$home/run"
    chmod 700 "$home/run"
    XDG_RUNTIME_DIR="$home/run" start 60
    send '{"id": 1, "channel": "desktop", "method": "grantAccess", "args": {"kind": "files"}}'
    send '{"op": "pick", "answer": "'"$shared"'"}'
    sent=1
    await 1
    expect '"path":"'"$shared"'"'
    call libraryScan '{"session": "pairs"}'
    grep -F "{\"id\":$sent," "$work/out" | python3 -c '
import json, os, sys
for e in json.loads(sys.stdin.read())["ok"]["entries"]:
    with open(sys.argv[1] + "-" + os.path.splitext(e["name"])[0], "w") as f:
        f.write(json.dumps(e))' "$work/$host"
    stop
done

# Both delete every pair in the same order, each one answer awaited before
# its next request.
for host in one two; do
    if [ "$host" = one ]; then gone=b keep=a; else gone=a keep=b; fi
    {
        printf '%s\n' '{"id": 1, "channel": "desktop", "method": "libraryLoad", "args": {}}' '{"op": "await", "id": 1}'
        for ((i = 1; i <= pairs; i++)); do
            printf '{"id": %d, "channel": "desktop", "method": "libraryDeletePermanently", "args": {"entry": %s, "keeper": %s}}\n' \
                "$((i + 1))" "$(cat "$work/$host-$gone$i")" "$(cat "$work/$host-$keep$i")"
            printf '{"op": "await", "id": %d}\n' "$((i + 1))"
        done
    } >"$work/script-$host"
done
XDG_RUNTIME_DIR="$work/one/run" "$ctl" --home "$work/one" --timeout 100 --script "$work/script-one" >"$work/out-one" &
first=$!
XDG_RUNTIME_DIR="$work/two/run" "$ctl" --home "$work/two" --timeout 100 --script "$work/script-two" >"$work/out-two" &
second=$!
wait "$first" || fail "the first copy's exit status $?"
wait "$second" || fail "the second copy's exit status $?"

lost=()
for ((i = 1; i <= pairs; i++)); do
    [ -e "$shared/a$i.txt" ] || [ -e "$shared/b$i.txt" ] || lost+=("$i")
done
[ "${#lost[@]}" -eq 0 ] || fail "both copies deleted in ${#lost[@]} of $pairs pairs: ${lost[*]}"
# A copy is gone exactly when the deletion of it was answered ok.
for ((i = 1; i <= pairs; i++)); do
    for host in one two; do
        if [ "$host" = one ]; then gone=b; else gone=a; fi
        answered=kept
        grep -q "^{\"id\":$((i + 1)),\"ok\"" "$work/out-$host" && answered=deleted
        [ -e "$shared/$gone$i.txt" ] && now=kept || now=deleted
        [ "$answered" = "$now" ] || fail "the $host copy's answer for $gone$i.txt says $answered, it is $now"
    done
done
[ -z "$(hidden_below "$shared")" ] || fail "hidden items remain in the shared folder"
echo ok
