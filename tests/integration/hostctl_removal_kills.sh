#!/usr/bin/env bash
# Removals that a kill cuts short. The host is killed (kill -9, or SIGTERM)
# at a random moment of a library or build-folder Trash move or permanent
# deletion; after the next start every item is at its place, in the Trash with
# its info file (which gio lists), or gone by a deletion that was asked for,
# and nothing is left under a hidden name. Then two hosts remove the copies
# of duplicate pairs crosswise: one copy of each pair always stays.
set -euo pipefail
build=${1:?build folder}
ctl="$build/bin/brightnook-hostctl"
work=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null || true; [ -z "${pid:-}" ] || kill -9 "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home"/{Desktop,Documents,Downloads,Pictures,Movies,Music}
home=$(cd "$home" && pwd -P)
trash="$home/.local/share/Trash"
journal="$home/.local/share/BrightNook/removals"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
source "$(dirname "$0")/lib/hostctl_session.bash"

# A build folder of many files, so a deletion takes a while to cut into.
mkdir -p "$work/template/lib"
(cd "$work/template/lib" && seq 1 800 | xargs touch)
echo reviewed >"$work/template/reviewed.txt"

# The Trash holds ITEM-PATH: an info file names it and its entry is there.
in_trash() {
    local info name
    for info in "$trash"/info/*.trashinfo; do
        [ -e "$info" ] || continue
        grep -qxF "Path=$1" "$info" || continue
        name=$(basename "$info" .trashinfo)
        [ -e "$trash/files/$name" ] && return 0
    done
    return 1
}

# Names the user cannot see, anywhere in the home.
hidden_items() { find "$home" -name '.brightnook-removing-*' 2>/dev/null | head -3; }

# Starts a session for a request of KIND and waits until the host is ready:
# its first reply comes after what the last run left was settled. The library
# and the build-cache methods each read the grants through their own "load".
begin() {
    start 60
    case "${1:-library}" in
    library*) call libraryLoad '{}' ;;
    *) call load 'null' ;;
    esac
}

# The item of the last round (KIND PATH) must be at its place, in the Trash,
# or (for a deletion) gone; nothing hidden, no record left.
trashed=()
check() {
    local kind=$1 path=$2 round=$3
    if [ -e "$path" ]; then
        if [ -d "$path" ]; then
            [ "$(cat "$path/reviewed.txt" 2>/dev/null)" = reviewed ] || fail "round $round: $path changed"
        fi
    elif in_trash "$path"; then
        trashed+=("$path")
    else
        case "$kind" in
        *Delete* | *delete*) ;;
        *) fail "round $round: $path neither in place nor in the Trash" ;;
        esac
    fi
    local hidden
    hidden=$(hidden_items)
    [ -z "$hidden" ] || fail "round $round: hidden items remain: $hidden"
    [ -z "$(ls -A "$journal" 2>/dev/null | grep '\.removal$' || true)" ] || fail "round $round: journal records remain"
    # No info file without its item: the file manager would show an empty entry.
    local info
    for info in "$trash"/info/*.trashinfo; do
        [ -e "$info" ] || continue
        [ -e "$trash/files/$(basename "$info" .trashinfo)" ] || fail "round $round: orphan $(basename "$info")"
    done
}

# The entry map of PATH from the last libraryScan reply.
entry_of() {
    grep -F "{\"id\":$sent," "$work/out" | python3 -c '
import json, sys
d = json.loads(sys.stdin.read())["ok"]
print(json.dumps([e for e in d["entries"] if e["path"] == sys.argv[1]][0]))' "$1"
}

# The request the app sends for the build folder PATH: the device and inode it measured.
folder_item() {
    local id
    read -r -a id < <(stat -c '%d %i' "$1")
    printf '{"root": "%s", "path": "%s", "project": "%s", "kind": "Flutter build", "device": %s, "inode": %s}' \
        "$home" "$1" "$(dirname "$1")" "${id[0]}" "${id[1]}"
}

# Grant the home once; the grant is kept in the settings file.
start 60
send '{"id": 1, "channel": "desktop", "method": "grantAccess", "args": {"kind": "developer"}}'
send '{"op": "pick", "answer": "'"$home"'"}'
sent=1
await 1
stop

kinds=(libraryTrash libraryDeletePermanently trash deletePermanently)
last_kind='' last_path=''
kills=0 terms=0
for ((round = 1; round <= 60; round++)); do
    signal=KILL
    ((round % 3 == 0)) && signal=TERM
    kind=${kinds[$((round % 4))]}
    begin "$kind"
    if [ -n "$last_path" ]; then
        check "$last_kind" "$last_path" "$((round - 1))"
        # A build folder left in place is not needed any more.
        [[ "$last_kind" == library* ]] || rm -rf "$(dirname "$last_path")"
    fi
    case "$kind" in
    library*)
        path="$home/Documents/doc-$round.txt"
        echo "document $round" >"$path"
        call libraryScan '{"session": "k'"$round"'"}'
        item='{"entry": '"$(entry_of "$path")"'}'
        ;;
    *)
        # A project of its own per round: each build folder has its own path.
        mkdir -p "$home/p$round"
        touch "$home/p$round/pubspec.yaml"
        path="$home/p$round/build"
        cp -a "$work/template" "$path"
        item=$(folder_item "$path")
        ;;
    esac
    request "$kind" "$item"
    # The driver runs the host while it waits for the reply.
    send '{"op": "await", "id": '"$sent"'}'
    # A random moment of the request: before, during or after the work.
    sleep "0.0$(printf %02d $((RANDOM % 40)))"
    kill -s "$signal" "$pid" 2>/dev/null || true
    exec 3>&-
    wait "$pid" 2>/dev/null || true
    pid=
    if [ "$signal" = TERM ]; then
        terms=$((terms + 1))
        # The item in progress was finished before the host ended.
        [ -z "$(hidden_items)" ] || fail "round $round: hidden after SIGTERM"
        [ -z "$(ls -A "$journal" 2>/dev/null | grep '\.removal$' || true)" ] || fail "round $round: record after SIGTERM"
    else
        kills=$((kills + 1))
    fi
    last_kind=$kind last_path=$path
done
begin
check "$last_kind" "$last_path" 60
stop
[ "$kills" -eq 40 ] && [ "$terms" -eq 20 ] || fail "$kills kills and $terms terms"

# The desktop's own Trash lists every item found there (glib's gio, in a
# private session bus) and can put one back.
if [ "${#trashed[@]}" -gt 0 ] && command -v gio >/dev/null 2>&1 && command -v dbus-run-session >/dev/null 2>&1; then
    HOME="$home" XDG_DATA_HOME="$home/.local/share" dbus-run-session -- gio trash --list >"$work/gio" 2>/dev/null || true
    for path in "${trashed[@]}"; do
        [ -e "$path" ] && continue  # a later round made it again
        grep -qF "$path" "$work/gio" || fail "gio trash --list does not show $path"
    done
    # And puts one back where it was (where this gio can).
    if gio trash --help 2>&1 | grep -q -- --restore; then
        path=${trashed[0]}
        uri=$(grep -F "$path" "$work/gio" | head -1 | cut -f1)
        mkdir -p "$(dirname "$path")"
        HOME="$home" XDG_DATA_HOME="$home/.local/share" dbus-run-session -- gio trash --restore "$uri" 2>/dev/null ||
            fail "gio trash --restore $uri"
        [ -e "$path" ] || fail "gio did not put $path back"
    fi
fi

# Two hosts remove the pairs crosswise: host 1 keeps a, host 2 keeps b.
rm -rf "$home/Documents"/doc-* "$home"/p*
pairs=20
for ((i = 1; i <= pairs; i++)); do
    echo "pair $i" >"$home/Documents/a$i.txt"
    echo "pair $i" >"$home/Documents/b$i.txt"
done
begin
call libraryScan '{"session": "pairs"}'
for ((i = 1; i <= pairs; i++)); do
    printf '%s\n' "$(entry_of "$home/Documents/a$i.txt")" >"$work/a$i"
    printf '%s\n' "$(entry_of "$home/Documents/b$i.txt")" >"$work/b$i"
done
stop
for host in 1 2; do
    {
        printf '%s\n' '{"id": 1, "channel": "desktop", "method": "libraryLoad", "args": {}}' '{"op": "await", "id": 1}'
        for ((i = 1; i <= pairs; i++)); do
            if [ "$host" = 1 ]; then gone=b keep=a; else gone=a keep=b; fi
            printf '{"id": %d, "channel": "desktop", "method": "libraryDeletePermanently", "args": {"entry": %s, "keeper": %s}}\n' \
                "$((i + 1))" "$(cat "$work/$gone$i")" "$(cat "$work/$keep$i")"
            printf '{"op": "await", "id": %d}\n' "$((i + 1))"
        done
    } >"$work/script$host"
done
"$ctl" --home "$home" --timeout 60 --script "$work/script1" >"$work/out1" 2>/dev/null &
host1=$!
"$ctl" --home "$home" --timeout 60 --script "$work/script2" >"$work/out2" 2>/dev/null &
host2=$!
wait "$host1" || fail "host 1 exit status $?"
wait "$host2" || fail "host 2 exit status $?"
for ((i = 1; i <= pairs; i++)); do
    [ -e "$home/Documents/a$i.txt" ] || [ -e "$home/Documents/b$i.txt" ] || fail "both copies of pair $i deleted"
done
echo ok
