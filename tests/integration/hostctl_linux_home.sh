#!/usr/bin/env bash
# A Linux home through the real host: localised user folders from
# user-dirs.dirs are walked, an AppImage in ~/Applications is an application
# that goes to the Trash and comes back, a removable volume under
# /run/media/$USER can be granted, and a file on a file system without birth
# times keeps its age.
set -euo pipefail
build=${1:?build folder}
ctl="$build/bin/brightnook-hostctl"
work=$(mktemp -d)
made_volume=""
ramfs=""
cleanup() {
    [ -z "$ramfs" ] || umount -l "$ramfs" 2>/dev/null || true
    [ -z "$made_volume" ] || rm -rf "$made_volume"
    rm -rf "$work"
}
trap cleanup EXIT
home="$work/home"
mkdir -p "$home"/{Filme,Bilder,Videos,Documents,Applications,.config}
home=$(cd "$home" && pwd -P)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
source "$(dirname "$0")/lib/hostctl_session.bash"
# The entry of PATH in the reply to request N (a scan).
entry() { grep "^{\"id\":$1," "$work/out" | python3 -c 'import json,sys; d=json.loads(sys.stdin.read())["ok"]; print(json.dumps([e for e in d["entries"] if e["path"]==sys.argv[1]][0]))' "$2"; }

cat >"$home/.config/user-dirs.dirs" <<'DIRS'
# This file is written by xdg-user-dirs-update
XDG_DESKTOP_DIR="$HOME/Desktop"
XDG_PICTURES_DIR="$HOME/Bilder"
XDG_VIDEOS_DIR="$HOME/Filme"
DIRS
head -c 2000 /dev/zero >"$home/Filme/recording.mkv"
printf 'photo' >"$home/Bilder/photo.jpg"
printf 'not walked' >"$home/Videos/english.mkv"
# An AppImage: an ELF whose padding carries "AI" and the type 2.
python3 - "$home/Applications/Tool-x86_64.AppImage" <<'PY'
import sys
open(sys.argv[1], "wb").write(b"\x7fELF\x02\x01\x01\x00AI\x02" + b"\0" * 4085)
PY
chmod +x "$home/Applications/Tool-x86_64.AppImage"
# A file system without birth times, where mounting is allowed.
mkdir -p "$home/Documents/old"
if mount -t ramfs bnlinuxhome "$home/Documents/old" 2>/dev/null; then
    ramfs="$home/Documents/old"
    printf 'old' >"$ramfs/report.txt"
    touch -d '500 days ago' "$ramfs/report.txt"
fi

start
send '{"op": "pick", "answer": "'"$home"'"}'
call grantAccess '{"kind": "developer", "reuse": false}'
call libraryScan '{"session": "s1"}'
expect "\"path\":\"$home/Filme/recording.mkv\""
expect "\"path\":\"$home/Bilder/photo.jpg\""
reject "english.mkv"
app=$(entry 2 "$home/Applications/Tool-x86_64.AppImage")
python3 - "$app" <<'PY' || fail "the AppImage is not an application of 4096 bytes that can be trashed"
import json, sys
e = json.loads(sys.argv[1])
sys.exit(0 if e["app"] and e["bytes"] == 4096 and e["canTrash"] and e["complete"] else 1)
PY
if [ -n "$ramfs" ]; then
    old=$(entry 2 "$ramfs/report.txt")
    python3 - "$old" <<'PY' || fail "a file without a birth time looks new"
import json, sys, time
e = json.loads(sys.argv[1])
sys.exit(0 if e["created"] == e["modified"] and e["created"] < (time.time() - 400 * 86400) * 1000 else 1)
PY
fi

# The application goes to the Trash and comes back.
call libraryTrash '{"entry": '"$app"'}'
token=$(grep '^{"id":3,' "$work/out" | sed -n 's/.*"ok":"\([^"]*\)".*/\1/p')
[ -n "$token" ] || fail "no undo token for the AppImage"
[ ! -e "$home/Applications/Tool-x86_64.AppImage" ] || fail "the AppImage is still in place"
[ -f "$home/.local/share/Trash/files/Tool-x86_64.AppImage" ] || fail "the AppImage is not in the Trash"
call libraryRestore '{"token": "'"$token"'"}'
expect "{\"id\":4,\"ok\":{\"root\":\"$home\",\"path\":\"$home/Applications/Tool-x86_64.AppImage\""
[ -x "$home/Applications/Tool-x86_64.AppImage" ] || fail "the AppImage did not come back"
stop

# A removable volume of this user (made here when the system allows it).
user=$(id -un)
volume="/run/media/$user/BNTEST$$"
# Only what this script made is removed afterwards.
for first in /run/media "/run/media/$user" "$volume"; do
    [ -e "$first" ] || break
done
if [ ! -e "$first" ] && mkdir -p "$volume" 2>/dev/null; then
    made_volume="$first"
fi
if [ -n "$made_volume" ]; then
    start
    send '{"op": "pick", "answer": "'"$volume"'"}'
    call grantAccess '{"kind": "files", "reuse": false}'
    send '{"op": "pick", "answer": "/run/media/'"$user"'"}'
    call grantAccess '{"kind": "files", "reuse": false}'
    send '{"op": "pick", "answer": "/run/user"}'
    call grantAccess '{"kind": "projects", "reuse": false}'
    stop
    expect "{\"id\":1,\"ok\":{\"id\":"
    expect "\"path\":\"$volume\",\"available\":true"
    expect '{"id":2,"error":{"code":"wrongLocation"'
    expect '{"id":3,"error":{"code":"wrongLocation"'
else
    echo "note: cannot make a folder under /run/media/$user here; the volume grant was not tried" >&2
fi
echo ok
