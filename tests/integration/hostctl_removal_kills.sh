#!/usr/bin/env bash
# Removals cut short at each of their steps. The test build's host stops
# itself when a removal reaches the step asked for (brightnook-hostctl's
# "pause" op); the disk is checked there and the host is ended with kill -9,
# or with SIGTERM, which lets the removal finish. Every kind (library Trash,
# library deletion, build-folder Trash, build-folder deletion) is cut at every
# step in every run. The next start on the same data folder must leave the
# item at its place, in the Trash with its info file (which gio lists), or
# gone when a deletion was asked; nothing under a hidden name, no record left.
set -euo pipefail
build=${1:?build folder}
ctl="$build/bin/brightnook-hostctl"
work=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null || true; [ -z "${pid:-}" ] || kill -9 "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home"/{Desktop,Documents,Downloads,Pictures,Movies,Music}
home=$(cd "$home" && pwd -P)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
source "$(dirname "$0")/lib/hostctl_session.bash"
source "$(dirname "$0")/lib/hostctl_removal.bash"
trash=$(trash_of "$home")

# A build folder of many files, so its deletion has a step in the middle.
mkdir -p "$work/template/lib"
(cd "$work/template/lib" && seq 1 800 | xargs touch)
echo reviewed >"$work/template/reviewed.txt"

# The steps each kind passes, in order.
steps_of() {
    case $1 in
    libraryTrash | trash) echo recorded reserved moved settled ;;
    libraryDeletePermanently) echo recorded staged removed settled ;;
    deletePermanently) echo recorded staged removing removed settled ;;
    esac
}
op_of() { case $1 in *Trash | trash) echo trash ;; *) echo deletion ;; esac }

# Starts a session and waits until the host is ready: its first reply comes
# after what the last run left was settled. The library and the build-cache
# methods each read the grants through their own "load". Then the next
# removal is to stop at OP:STEP (none when not given).
begin() { # METHOD [OP:STEP]
    start 60
    case $1 in
    library*) call libraryLoad '{}' ;;
    *) call load 'null' ;;
    esac
    : >"$work/paused"
    [ -z "${2:-}" ] || send '{"op": "pause", "at": "'"$2"'", "report": "'"$work/paused"'"}'
}

# The item of a round is whole: the library file's text, the build folder's files.
whole() { # METHOD PATH
    case $1 in
    library*) grep -qx 'document [0-9]*' "$2" ;;
    *) [ "$(cat "$2/reviewed.txt" 2>/dev/null)" = reviewed ] && [ "$(find "$2/lib" -type f 2>/dev/null | wc -l)" -eq 800 ] ;;
    esac
}

# Where the item is now: place, trash or gone (failing when it is in two
# places or its Trash entry is not whole).
where_is() { # METHOD PATH
    local at=gone entry
    if [ -e "$2" ]; then
        whole "$1" "$2" || fail "$2 changed"
        at=place
    fi
    if entry=$(trashed_entry "$trash" "$2"); then
        [ "$at" = gone ] || fail "$2 both at its place and in the Trash"
        in_trash "$trash" "$2" || fail "the Trash entry of $2 is not whole"
        whole "$1" "$entry" || fail "$entry changed"
        at=trash
    fi
    echo "$at"
}

# The disk as STEP of OP leaves it, while the host is stopped there.
at_pause() { # OP STEP METHOD PATH
    local at records staged
    at=$(where_is "$3" "$4")
    records=$(records_in "$home")
    staged=$(hidden_below "$(dirname "$4")")
    case $1:$2 in
    trash:recorded) [ "$at:$records" = place:1 ] && ! grep -rqxF "Path=$4" "$trash/info" 2>/dev/null ;;
    trash:reserved) [ "$at:$records" = place:1 ] && grep -rqxF "Path=$4" "$trash/info" ;;
    trash:moved) [ "$at:$records" = trash:1 ] ;;
    trash:settled) [ "$at:$records" = trash:0 ] ;;
    deletion:recorded) [ "$at:$records" = place:1 ] && [ -z "$staged" ] ;;
    deletion:staged) [ "$at:$records" = gone:1 ] && [ -n "$staged" ] && whole "$3" "$staged" ;;
    deletion:removing) [ "$at:$records" = gone:1 ] && [ -d "$staged" ] && ! whole "$3" "$staged" ;;
    deletion:removed) [ "$at:$records:$staged" = gone:1: ] ;;
    deletion:settled) [ "$at:$records:$staged" = gone:0: ] ;;
    esac || fail "paused at $1 $2: $4 is $at, $records records, staged: ${staged:-none}"
}

# Where the item may be once the host that was ended at STEP of OP by SIGNAL
# and the next start are done. SIGTERM lets the removal finish.
outcomes() { # OP STEP SIGNAL
    case $3:$1:$2 in
    TERM:trash:*) echo trash ;;
    TERM:deletion:*) echo gone ;;
    KILL:trash:recorded | KILL:trash:reserved) echo place ;;
    KILL:trash:*) echo trash ;;
    KILL:deletion:recorded) echo place ;;
    KILL:deletion:staged) echo place gone ;;
    KILL:deletion:*) echo gone ;;
    esac
}

# Nothing hidden, no record, no empty Trash entry; the item where OUTCOMES allow.
check() { # LABEL METHOD PATH OUTCOMES...
    local label=$1 method=$2 path=$3 at hidden orphans
    shift 3
    at=$(where_is "$method" "$path")
    [[ " $* " == *" $at "* ]] || fail "$label: $path is $at, expected ${*// / or }"
    [ "$at" != trash ] || trashed+=("$path")
    hidden=$(hidden_below "$home")
    [ -z "$hidden" ] || fail "$label: hidden items remain: $hidden"
    [ "$(records_in "$home")" -eq 0 ] || fail "$label: journal records remain"
    orphans=$(orphan_infos "$trash")
    [ -z "$orphans" ] || fail "$label: info files without their item: $orphans"
}

# Waits (a bounded number of times) until the host stopped at OP STEP.
await_pause() { # OP STEP
    local i
    for ((i = 0; i < 3000; i++)); do
        if [ -s "$work/paused" ]; then
            [ "$(cat "$work/paused")" = "paused $1 $2" ] || fail "paused at $(cat "$work/paused"), not $1 $2"
            [ "$(cut -d' ' -f3 "/proc/$pid/stat")" = T ] && return 0
        fi
        grep -q "^{\"id\":$sent," "$work/out" && fail "the removal ended without pausing at $1 $2"
        [ "$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null)" != Z ] || fail "brightnook-hostctl ended before $1 $2"
        sleep 0.02
    done
    fail "no pause at $1 $2"
}

# The request the app sends for the build folder PATH: the device and inode it measured.
folder_item() {
    local id
    read -r -a id < <(stat -c '%d %i' "$1")
    printf '{"root": "%s", "path": "%s", "project": "%s", "kind": "Flutter build", "device": %s, "inode": %s}' \
        "$home" "$1" "$(dirname "$1")" "${id[0]}" "${id[1]}"
}

# Makes the item of ROUND for METHOD, scanned or measured as the app would;
# sets path and item.
make_item() { # METHOD ROUND
    case $1 in
    library*)
        path="$home/Documents/doc-$2"
        echo "document $2" >"$path"
        call libraryScan '{"session": "k'"$2"'"}'
        item='{"entry": '"$(entry_of "$path")"'}'
        ;;
    *)
        # A project of its own per round: each build folder has its own path.
        mkdir -p "$home/p$2"
        touch "$home/p$2/pubspec.yaml"
        path="$home/p$2/build"
        cp -a "$work/template" "$path"
        item=$(folder_item "$path")
        ;;
    esac
}

# Grant the home once; the grant is kept in the settings file.
start 60
send '{"id": 1, "channel": "desktop", "method": "grantAccess", "args": {"kind": "developer"}}'
send '{"op": "pick", "answer": "'"$home"'"}'
sent=1
await 1
stop

trashed=()
last=()  # the last round: label, method, path and the outcomes it allows
round=0
for method in libraryTrash libraryDeletePermanently trash deletePermanently; do
    op=$(op_of "$method")
    for step in $(steps_of "$method"); do
        for signal in KILL TERM; do
            round=$((round + 1))
            begin "$method" "$op:$step"
            [ "${#last[@]}" -eq 0 ] || check "${last[@]}"
            make_item "$method" "$round"
            request "$method" "$item"
            # The driver runs the host while it waits for the reply.
            send '{"op": "await", "id": '"$sent"'}'
            await_pause "$op" "$step"
            at_pause "$op" "$step" "$method" "$path"
            kill -s "$signal" "$pid"
            [ "$signal" = KILL ] || kill -s CONT "$pid"
            exec 3>&-
            wait "$pid" 2>/dev/null || true
            pid=
            label="$method stopped at $step by SIG$signal (round $round)"
            # SIGTERM ends the host only after the removal in progress.
            [ "$signal" = KILL ] || check "$label, at exit" "$method" "$path" "$(outcomes "$op" "$step" TERM)"
            read -r -a allowed < <(outcomes "$op" "$step" "$signal")
            last=("$label" "$method" "$path" "${allowed[@]}")
        done
    done
done
begin libraryLoad
check "${last[@]}"
stop

# The desktop's own Trash lists every item found there (glib's gio, in a
# private session bus) and can put one back.
[ "${#trashed[@]}" -gt 0 ] || fail "no round left an item in the Trash"
if command -v gio >/dev/null 2>&1 && command -v dbus-run-session >/dev/null 2>&1; then
    HOME="$home" XDG_DATA_HOME="$home/.local/share" dbus-run-session -- gio trash --list >"$work/gio" 2>/dev/null || true
    for path in "${trashed[@]}"; do
        grep -qF "$path" "$work/gio" || fail "gio trash --list does not show $path"
    done
    # And puts one back where it was (where this gio can).
    if gio trash --help 2>&1 | grep -q -- --restore; then
        path=${trashed[0]}
        uri=$(grep -F "$path" "$work/gio" | head -1 | cut -f1)
        HOME="$home" XDG_DATA_HOME="$home/.local/share" dbus-run-session -- gio trash --restore "$uri" 2>/dev/null ||
            fail "gio trash --restore $uri"
        [ -e "$path" ] || fail "gio did not put $path back"
    fi
fi
echo ok
