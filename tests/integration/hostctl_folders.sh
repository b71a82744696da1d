#!/usr/bin/env bash
# Build-cache folders through the real host: the stored folder scan, Trash
# with its info files and Undo, permanent removal, and the refusals that must
# leave every file where it was.
set -euo pipefail
build=${1:?build folder}
ctl="$build/bin/brightnook-hostctl"
work=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null || true; chattr -i "$work/home/sealed/build" 2>/dev/null || true; rm -rf "$work"' EXIT
home="$work/home"
outside="$work/outside"
mkdir -p "$home" "$outside"
home=$(cd "$home" && pwd -P)
outside=$(cd "$outside" && pwd -P)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
source "$(dirname "$0")/lib/hostctl_session.bash"


unavailable='"error":{"code":"unavailable","message":"Contents or access changed. Try your file manager or reconnect this location.","details":null}}'

# A Flutter project with a generated build folder.
flutter() { mkdir -p "$1/build/out"; touch "$1/pubspec.yaml"; printf 'x%.0s' {1..100} >"$1/build/out/app.bin"; }

# The Path= text of a trash info file: bytes outside A-Z a-z 0-9 - . _ ~ / as %XX.
percent() {
    local LC_ALL=C s=$1 out='' c i
    for ((i = 0; i < ${#s}; i++)); do
        c=${s:i:1}
        case $c in
            [A-Za-z0-9/._~-]) out+=$c ;;
            *) printf -v c '%%%02X' "'$c"; out+=$c ;;
        esac
    done
    printf '%s' "$out"
}

# A listing of everything the refusals must not touch (the settings file is
# left out: "load" may write it back).
snapshot() { find "$home" "$outside" -path "$home/.config" -prune -o -printf '%p %y %i %s %l\n' | LC_ALL=C sort; }

token() { grep -o "^{\"id\":$1,\"ok\":\"[0-9a-f-]*\"}" "$work/out" | sed 's/.*"ok":"//; s/"}$//'; }

# 1. The stored folder scan: checked and filtered when saved, read back
#    through "load", refused documents and damaged files leave it alone.
flutter "$home/my pröj"
flutter "$home/other"
flutter "$outside/app"
a='{"root":"'"$home"'","path":"'"$home"'/my pröj/build","project":"'"$home"'/my pröj","kind":"Flutter build","bytes":100,"files":1,"stamp":"7:1:100:1700000000","complete":true,"note":"kept"}'
b='{"root":"'"$home"'","path":"'"$home"'/other/build","project":"'"$home"'/other","kind":"Flutter build","bytes":100,"files":1,"stamp":"8:1:100:1700000000","complete":false}'
negative='{"root":"'"$home"'","path":"'"$home"'/other/build","project":"'"$home"'/other","kind":"Flutter build","bytes":-1,"files":1,"stamp":"x"}'
nostamp='{"root":"'"$home"'","path":"'"$home"'/other/build","project":"'"$home"'/other","kind":"Flutter build","bytes":1,"files":1}'
elsewhere='{"root":"'"$outside"'","path":"'"$outside"'/app/build","project":"'"$outside"'/app","kind":"Flutter build","bytes":1,"files":1,"stamp":"x"}'
store="$home/.local/share/BrightNook/SavedScans"
"$ctl" --home "$home" --timeout 60 >"$work/out" <<JSON
{"id": 1, "channel": "desktop", "method": "grantAccess", "args": {"kind": "developer"}}
{"op": "pick", "answer": "$home"}
{"op": "await", "id": 1}
{"id": 2, "channel": "desktop", "method": "saveScan", "args": {"version": 1, "scannedAt": 1700000000000, "folders": [$a, $negative, $elsewhere, $nostamp, $b], "extra": 1}}
{"op": "await", "id": 2}
{"id": 3, "channel": "desktop", "method": "load"}
JSON
id=$(grep -o '"id":1,"ok":{"id":"[0-9A-F-]*"' "$work/out" | sed 's/.*"id":"//; s/"$//')
[ ${#id} = 36 ] || fail "grant id"
locations='"locations":[{"id":"'"$id"'","kind":"developer","path":"'"$home"'","available":true}]'
saved='{"version":1,"scannedAt":1700000000000,"folders":['"$a,$b"']}'
expect '{"id":2,"ok":null}'
expect '{"id":3,"ok":{'"$locations"',"scan":'"$saved"'}}'
[ "$(cat "$store/last-scan.json")" = "$saved" ] || fail "stored scan: $(cat "$store/last-scan.json")"
[ "$(stat -c %a "$store/last-scan.json")" = 600 ] || fail "scan file mode"
[ "$(stat -c %a "$store")" = 700 ] || fail "index folder mode"
[ "$(ls -A "$store" | tr "\n" " ")" = "CACHEDIR.TAG last-scan.json " ] || fail "stray files: $(ls -A "$store")"
cp "$store/last-scan.json" "$work/saved"

# Refused documents (wrong version, no date, a folder that is not a map, a
# kept folder holding a byte array, which JSON cannot hold, a NaN date) keep
# the stored file; a folder gone from the disk leaves "load"'s answer but
# stays in the file; a damaged file gives no scan and stays as it is.
blob="${a%\}}"',"blob":{"$bytes":"AAE="}}'
rm -rf "$home/other/build"
"$ctl" --home "$home" --timeout 60 >"$work/out" <<JSON
{"id": 1, "channel": "desktop", "method": "load"}
{"op": "await", "id": 1}
{"id": 2, "channel": "desktop", "method": "saveScan", "args": {"version": 2, "scannedAt": 1700000000000, "folders": []}}
{"op": "await", "id": 2}
{"id": 3, "channel": "desktop", "method": "saveScan", "args": {"version": 1, "scannedAt": 0, "folders": []}}
{"op": "await", "id": 3}
{"id": 4, "channel": "desktop", "method": "saveScan", "args": {"version": 1, "scannedAt": 1700000000000, "folders": [$a, 5]}}
{"op": "await", "id": 4}
{"id": 5, "channel": "desktop", "method": "saveScan", "args": {"version": 1, "scannedAt": 1700000000000, "folders": [$blob]}}
{"op": "await", "id": 5}
{"id": 6, "channel": "desktop", "method": "saveScan", "args": {"version": 1, "scannedAt": {"\$double": "NaN"}, "folders": [$a]}}
JSON
expect '{"id":1,"ok":{'"$locations"',"scan":{"version":1,"scannedAt":1700000000000,"folders":['"$a"']}}}'
for n in 2 3 4 5 6; do expect '{"id":'$n','"$unavailable"; done
cmp -s "$work/saved" "$store/last-scan.json" || fail "scan file changed by load or a refused save"
[ "$(ls -A "$store" | tr "\n" " ")" = "CACHEDIR.TAG last-scan.json " ] || fail "stray files: $(ls -A "$store")"
printf '{"version":1,"scannedAt":17' >"$store/last-scan.json"
cp "$store/last-scan.json" "$work/damaged"
"$ctl" --home "$home" --timeout 60 >"$work/out" <<JSON
{"id": 1, "channel": "desktop", "method": "load"}
JSON
expect '{"id":1,"ok":{'"$locations"'}}'
cmp -s "$work/damaged" "$store/last-scan.json" || fail "damaged scan file was rewritten"
flutter "$home/other"

# 2. Trash, Undo and permanent removal. Two folders of the same name share
#    the Trash; a folder put at the old place blocks its restore until it goes.
trash="$home/.local/share/Trash"
pathinfo() { printf 'Path=%s' "$(percent "$1")"; }
trashinfo() { # FILE ORIGINAL: the info file holds exactly the path, a recent local date and the removal's identifier.
    local date id
    date=$(sed -n 's/^DeletionDate=//p' "$1")
    [[ $date =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}$ ]] || fail "DeletionDate in $1: $date"
    id=$(sed -n 's/^X-BrightNook-Removal=//p' "$1")
    [[ $id =~ ^[0-9a-f]{32}$ ]] || fail "removal identifier in $1: $id"
    [ "$(cat "$1")" = "$(printf '[Trash Info]\n%s\nDeletionDate=%s\nX-BrightNook-Removal=%s' "$(pathinfo "$2")" \
        "$date" "$id")" ] || fail "info file $1: $(cat "$1")"
    local age=$(($(date +%s) - $(date -d "$date" +%s)))
    [ "$age" -ge -2 ] && [ "$age" -le 120 ] || fail "DeletionDate $date is not now"
}
mkdir -p "$home/app/build/intermediates/deep" "$home/keep"
touch "$home/app/build.gradle" "$home/app/build/intermediates/deep/classes.jar" "$home/keep/precious"
ln -s "$home/keep" "$home/app/build/intermediates/linked-folder"
ln -s "$home/keep/precious" "$home/app/build/linked-file"
item() { printf '{"root": "%s", "path": "%s/%s", "project": "%s", "kind": "%s"}' "$1" "$2" "$3" "$2" "$4"; }

start
call load null
call trash "$(item "$home" "$home/my pröj" build "Flutter build")"
first=$(token 2)
[ ${#first} = 36 ] || fail "undo token"
[ ! -e "$home/my pröj/build" ] || fail "trashed folder still in place"
[ -f "$trash/files/build/out/app.bin" ] || fail "trashed folder not in Trash/files"
trashinfo "$trash/info/build.trashinfo" "$home/my pröj/build"
call trash "$(item "$home" "$home/other" build "Flutter build")"
second=$(token 3)
[ ${#second} = 36 ] && [ "$second" != "$first" ] || fail "second undo token"
[ -f "$trash/files/build.2/out/app.bin" ] || fail "same name in Trash not kept apart"
trashinfo "$trash/info/build.2.trashinfo" "$home/other/build"
[ "$(stat -c %a "$trash")" = 700 ] || fail "Trash folder mode"
# Trashing the same folder again finds nothing there.
call trash "$(item "$home" "$home/other" build "Flutter build")"
expect '{"id":4,'"$unavailable"

call restore '{"token": "'"$first"'"}'
expect '{"id":5,"ok":null}'
[ "$(cat "$home/my pröj/build/out/app.bin")" = "$(printf 'x%.0s' {1..100})" ] || fail "restored contents"
[ ! -e "$trash/files/build" ] && [ ! -e "$trash/info/build.trashinfo" ] || fail "restore left the Trash entry"
[ -d "$trash/files/build.2" ] || fail "restore took the wrong item"
call restore '{"token": "'"$first"'"}'
expect '{"id":6,'"$unavailable"

mkdir "$home/other/build"
call restore '{"token": "'"$second"'"}'
expect '{"id":7,'"$unavailable"
[ -z "$(ls -A "$home/other/build")" ] && [ -d "$trash/files/build.2" ] || fail "blocked restore moved something"
rmdir "$home/other/build"
call restore '{"token": "'"$second"'"}'
expect '{"id":8,"ok":null}'
[ -f "$home/other/build/out/app.bin" ] && [ ! -e "$trash/files/build.2" ] || fail "restore after the place was freed"

call deletePermanently "$(item "$home" "$home/app" build "Gradle build")"
expect '{"id":9,"ok":null}'
[ ! -e "$home/app/build" ] && [ -f "$home/app/build.gradle" ] || fail "permanent removal"
[ -f "$home/keep/precious" ] || fail "permanent removal followed a link"
[ -z "$(ls -A "$trash/files")" ] && [ -z "$(ls -A "$trash/info")" ] || fail "permanent removal used the Trash"

# A folder the system will not let go (immutable, where the file system and
# our rights allow setting that): "access", the folder stays whole, and the
# Trash keeps no info file for the move that failed.
mkdir -p "$home/sealed/build"
touch "$home/sealed/build.gradle" "$home/sealed/build/classes.jar"
if chattr +i "$home/sealed/build" 2>/dev/null; then
    denied='"error":{"code":"access","message":"The system denied access. Use your file manager for items that need administrator approval.","details":null}}'
    call trash "$(item "$home" "$home/sealed" build "Gradle build")"
    expect '{"id":'$sent','"$denied"
    call deletePermanently "$(item "$home" "$home/sealed" build "Gradle build")"
    expect '{"id":'$sent','"$denied"
    [ -f "$home/sealed/build/classes.jar" ] || fail "refused removal took a file"
    [ -z "$(ls -A "$trash/files")" ] && [ -z "$(ls -A "$trash/info")" ] || fail "failed move left a Trash entry"
    chattr -i "$home/sealed/build"
fi
stop

# 3. Refusals: each request names a folder the host must not touch. A second
#    grant of a sub-folder shows that a sibling with the same prefix is not
#    inside it. The same folders in a saved scan are dropped. The last
#    requests, sound ones, show the grants were live.
mkdir -p "$home/work"
flutter "$home/work/proj"
flutter "$home/workshop"
flutter "$home/linked"
flutter "$home/nomarker"
flutter "$home/changed"
mkdir -p "$home/keep2"
touch "$home/keep2/precious"
rm -rf "$home/linked/build"
ln -s "$home/keep2" "$home/linked/build"
ln -s "$home/workshop" "$home/alias"

start
request grantAccess '{"kind": "projects"}'
send '{"op": "pick", "answer": "'"$home/work"'"}'
await 1
expect '"kind":"projects","path":"'"$home/work"'","available":true}}'
refused=(
    "$(item "$outside" "$outside/app" build "Flutter build")"
    "$(item "$home/work" "$outside/app" build "Flutter build")"
    "$(item "$home/work" "$home/workshop" build "Flutter build")"
    "$(item "$home/work" "$home/work/../workshop" build "Flutter build")"
    '{"root": "'"$home"'", "path": "'"$home"'/work/../workshop/build", "project": "'"$home"'/workshop", "kind": "Flutter build"}'
    "$(item "$home/work/" "$home/work/proj" build "Flutter build")"
    '{"root": "'"$home"'", "path": "'"$home"'/work/proj/build/", "project": "'"$home"'/work/proj", "kind": "Flutter build"}'
    '{"root": "'"$home"'", "path": "work/proj/build", "project": "work/proj", "kind": "Flutter build"}'
    "$(item "$home" "$home/linked" build "Flutter build")"
    "$(item "$home" "$home/alias" build "Flutter build")"
    "$(item "$home" "$home/work/proj" build "Flutter Build")"
    "$(item "$home" "$home/work/proj" build "Gradle build")"
    '{"root": "'"$home"'", "path": "'"$home"'/work/proj/build", "project": "'"$home"'/work/proj"}'
    "$(item "$home" "$home/nomarker" build "Flutter build")"
    "$(item "$home" "$home/changed" build "Flutter build")"
)
# Changed since the scan: the project lost its marker, the folder became a file.
rm "$home/nomarker/pubspec.yaml"
rm -rf "$home/changed/build"
touch "$home/changed/build"
snapshot >"$work/before"
first=$((sent + 1))
for folder in "${refused[@]}"; do
    call trash "$folder"
    call deletePermanently "$folder"
done
for ((n = first; n <= sent; n++)); do expect '{"id":'$n','"$unavailable"; done
snapshot >"$work/after"
diff "$work/before" "$work/after" >&2 || fail "a refused request changed the disk"
[ "$(readlink "$home/linked/build")" = "$home/keep2" ] && [ -f "$home/keep2/precious" ] || fail "link or target"
# The same folders in a saved scan are dropped; only the sound one is stored.
sound='{"root":"'"$home"'/work","path":"'"$home"'/work/proj/build","project":"'"$home"'/work/proj","kind":"Flutter build","bytes":100,"files":1,"stamp":"s"}'
scan='{"version": 1, "scannedAt": 1700000000001, "folders": ['
for folder in "${refused[@]}"; do scan+="${folder%\}}"', "bytes": 100, "files": 1, "stamp": "s"}, '; done
call saveScan "$scan$sound]}"
expect '{"id":'$sent',"ok":null}'
[ "$(cat "$store/last-scan.json")" = '{"version":1,"scannedAt":1700000000001,"folders":['"$sound"']}' ] ||
    fail "stored scan: $(cat "$store/last-scan.json")"
call trash "$(item "$home/work" "$home/work/proj" build "Flutter build")"
[ "$(token "$sent" | wc -c)" = 37 ] && [ ! -e "$home/work/proj/build" ] || fail "a sound request under the sub-folder grant"
stop
echo "hostctl_folders: ok"
