#!/usr/bin/env bash
# Our Trash entries read by an independent implementation: glib's `gio trash`
# (through the gvfs trash backend) lists a folder the host moved to the Trash
# under its original path, and restores it there.
set -euo pipefail
build=${1:?build folder}
ctl="$build/bin/brightnook-hostctl"
for tool in gio dbus-run-session; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/deps.sh installs it)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home"
home=$(cd "$home" && pwd -P)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
source "$(dirname "$0")/lib/hostctl_session.bash"


# gio in a private session bus, seeing the same home and data folder as the host.
gio_trash() {
    HOME="$home" XDG_DATA_HOME="$home/.local/share" dbus-run-session -- gio trash "$@" 2>"$work/gio.err"
}

# Two Flutter projects whose names need percent-encoding in the info files;
# both generated folders are called "build", so the second is "build.2" in
# the Trash.
flutter() { mkdir -p "$1/build/out"; touch "$1/pubspec.yaml"; printf 'payload' >"$1/build/out/app.bin"; }
item() { printf '{"root": "%s", "path": "%s/build", "project": "%s", "kind": "Flutter build"}' "$home" "$1" "$1"; }
plain="$home/a b #1%"
accented="$home/my pröj"
flutter "$plain"
flutter "$accented"

"$ctl" --home "$home" --timeout 60 >"$work/out" <<JSON
{"id": 1, "channel": "desktop", "method": "grantAccess", "args": {"kind": "developer"}}
{"op": "pick", "answer": "$home"}
{"op": "await", "id": 1}
{"id": 2, "channel": "desktop", "method": "load"}
{"op": "await", "id": 2}
{"id": 3, "channel": "desktop", "method": "trash", "args": $(item "$plain")}
{"op": "await", "id": 3}
{"id": 4, "channel": "desktop", "method": "trash", "args": $(item "$accented")}
JSON
for n in 3 4; do
    grep -qE '^\{"id":'$n',"ok":"[0-9a-f-]{36}"\}$' "$work/out" || fail "trash $n did not answer an undo token"
done
[ ! -e "$plain/build" ] && [ ! -e "$accented/build" ] || fail "trashed folder still in place"

# gio prints the original path's bytes outside ASCII as \xHH escapes.
listing=$(gio_trash --list) || fail "gio trash --list: $(cat "$work/gio.err")"
listing=$(printf '%b' "$listing" | LC_ALL=C sort)
expected=$(printf 'trash:///build\t%s/build\ntrash:///build.2\t%s/build' "$plain" "$accented")
[ "$listing" = "$expected" ] || fail "gio lists: $listing"

# This gio restores a non-ASCII original path under its escaped text, so the
# restore is checked with the ASCII name.
gio_trash --restore trash:///build || fail "gio trash --restore: $(cat "$work/gio.err")"
[ "$(cat "$plain/build/out/app.bin")" = payload ] || fail "restored folder lost its content"
[ "$(ls -A "$home/.local/share/Trash/files")" = build.2 ] || fail "Trash/files after restore"
[ "$(ls -A "$home/.local/share/Trash/info")" = build.2.trashinfo ] || fail "Trash/info after restore"
echo "hostctl_gio_trash: ok"
