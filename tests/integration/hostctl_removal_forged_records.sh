#!/usr/bin/env bash
# Records in the removal journal that this program did not write for the item
# they name (a data folder restored from a backup or synced from another
# machine, a record of another version, a forged one) and hidden names it did
# not make. The start-up recovery must carry none of them out: every file,
# folder and Trash entry they name stays as it was, and the log names each
# record it refused.
set -euo pipefail
build=${1:?build folder}
ctl="$build/bin/brightnook-hostctl"
work=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null || true; [ -z "${pid:-}" ] || kill -9 "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home"/{Documents,Downloads} "$work/granted/sub" "$work/outside/out"
home=$(cd "$home" && pwd -P)
granted=$(cd "$work/granted" && pwd -P)
outside=$(cd "$work/outside" && pwd -P)
trash="$home/.local/share/Trash"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
source "$(dirname "$0")/lib/hostctl_session.bash"
source "$(dirname "$0")/lib/hostctl_removal.bash"
journal=$(journal_of "$home")

# The identity keys of a record for PATH: device, inode and birth time.
identity() {
    local id birth
    read -r -a id < <(stat -c '%d %i %W' "$1")
    birth=$(stat -c '%w' "$1")
    birth=${birth#*.}
    birth=$((10#${birth%% *}))
    printf '"device": %s, "inode": %s, "birthSeconds": %s, "birthNanoseconds": %s' "${id[0]}" "${id[1]}" "${id[2]}" "$birth"
}
# An identity that is no item's: the inode of the root folder's device.
wrong_identity() { printf '"device": %s, "inode": 1' "$(stat -c %d "$1")"; }

# forge LABEL JSON: a record in the journal, under a name of the form the
# program gives its records; the record's file name is kept for the log check.
keys=()
forge() {
    local key
    key=$(python3 -c 'import uuid; print(uuid.uuid4().hex)').removal
    mkdir -p "$journal"
    printf '{%s}' "$2" >"$journal/$key"
    keys+=("$1=$key")
}

# The victims, each with the fingerprint it must still have afterwards.
victims=()
victim() { victims+=("$1"); }
fingerprint() { # PATH: type, name, contents (of a folder: every file's)
    if [ -d "$1" ]; then
        (cd "$1" && find . -printf '%y %p\n' | sort && find . -type f -exec cat {} + | md5sum)
    elif [ -e "$1" ]; then
        echo "file $(md5sum <"$1")"
    else
        echo missing
    fi
}

# A deletion record naming a file outside every grant under its own name,
# with its identity: carried out, it deletes the file.
echo "outside file" >"$outside/victim.txt"
victim "$outside/victim.txt"
forge "deletion of an outside file" '"kind": "deletion", "parent": "'"$outside"'", "name": "other.txt", "type": "file", '"$(identity "$outside/victim.txt")"', "staged": "victim.txt"'

# The same for a whole folder.
mkdir -p "$outside/victim-folder/inner"
echo one >"$outside/victim-folder/one.txt"
echo two >"$outside/victim-folder/inner/two.txt"
victim "$outside/victim-folder"
forge "deletion of an outside folder" '"kind": "deletion", "parent": "'"$outside"'", "name": "gone", "type": "folder", '"$(identity "$outside/victim-folder")"', "staged": "victim-folder"'

# An item under a staging name outside every grant: no grant covers it.
hidden_victim="$outside/.brightnook-removing-$(python3 -c 'import uuid; print(uuid.uuid4().hex)')"
echo "hidden outside" >"$hidden_victim"
victim "$hidden_victim"
forge "deletion of a staged name outside the grants" '"kind": "deletion", "parent": "'"$outside"'", "name": "plain.txt", "type": "file", '"$(identity "$hidden_victim")"', "staged": "'"$(basename "$hidden_victim")"'"'

# Inside the grant, an ordinary name that no removal staged.
echo "granted file" >"$granted/kept.txt"
victim "$granted/kept.txt"
forge "deletion of a granted file under its own name" '"kind": "deletion", "parent": "'"$granted"'", "name": "kept-too.txt", "type": "file", '"$(identity "$granted/kept.txt")"', "staged": "kept.txt"'

# A wrong identity: carried out, it renames the file to the record's name.
echo notes >"$granted/notes.txt"
victim "$granted/notes.txt"
victim "$granted/renamed.txt"
forge "deletion with a wrong identity" '"kind": "deletion", "parent": "'"$granted"'", "name": "renamed.txt", "type": "file", '"$(wrong_identity "$granted")"', "staged": "notes.txt"'

# A Trash record whose Trash is an ordinary folder with files/ and info/.
fake="$outside/fake-trash"
mkdir -p "$fake/files" "$fake/info"
echo doc >"$fake/files/doc.txt"
printf '[Trash Info]\nPath=%s\nDeletionDate=2026-01-01T10:00:00\n' "$outside/out/doc.txt" >"$fake/info/doc.txt.trashinfo"
printf '[Trash Info]\nPath=%s\nDeletionDate=2026-01-01T10:00:00\n' "$outside/out/lone.txt" >"$fake/info/lone.txt.trashinfo"
victim "$fake"
victim "$outside/out"
forge "Trash move out of an ordinary folder" '"kind": "trash", "parent": "'"$outside/out"'", "name": "doc.txt", "type": "file", '"$(wrong_identity "$outside")"', "trashDir": "'"$fake"'", "trashName": "doc.txt"'
forge "Trash move of a missing entry of an ordinary folder" '"kind": "trash", "parent": "'"$outside/out"'", "name": "lone.txt", "type": "file", '"$(wrong_identity "$outside")"', "trashDir": "'"$fake"'", "trashName": "lone.txt"'

# The real Trash holds an item the user trashed with the file manager (or
# one of the same name after the Trash was emptied): a record of an earlier
# item under that name must not take it back out.
mkdir -p "$trash/files" "$trash/info"
echo report >"$trash/files/report.txt"
printf '[Trash Info]\nPath=%s\nDeletionDate=2026-01-01T10:00:00\n' "$home/Downloads/report.txt" >"$trash/info/report.txt.trashinfo"
victim "$trash"
victim "$home/Downloads"
forge "Trash move of an item the user trashed" '"kind": "trash", "parent": "'"$home/Downloads"'", "name": "report.txt", "type": "file", '"$(wrong_identity "$home")"', "trashDir": "'"$trash"'", "trashName": "report.txt"'

# Hidden names of the program's prefix that it never makes (its own end in
# a 32-digit hexadecimal identifier): no older version set them aside.
echo foreign >"$granted/.brightnook-removing-notes"
echo short >"$granted/.brightnook-removing-0123456789abcdef0123456789abcde"
mkdir -p "$granted/sub/.brightnook-removing-{0123456789abcdef0123456789abcdef}-draft"
echo draft >"$granted/sub/.brightnook-removing-{0123456789abcdef0123456789abcdef}-draft/draft.txt"
victim "$granted/.brightnook-removing-notes"
victim "$granted/.brightnook-removing-0123456789abcdef0123456789abcde"
victim "$granted/sub"
# An item an older version set aside under its exact form of the name, with
# no record: that one is taken back, under a visible name.
older="$granted/.brightnook-removing-$(python3 -c 'import uuid; print(uuid.uuid4().hex)')"
echo "set aside" >"$older"

for path in "${victims[@]}"; do fingerprint "$path" >"$work/before-$(echo "$path" | md5sum | cut -c1-32)"; done

# Grant the folder (the grant is kept in the settings file), then start
# again with the records in place: its first reply comes after the journal
# was settled, and the granted folder is searched for set-aside items once.
mv "$journal" "$work/forged"
start 60 2>/dev/null
send '{"id": 1, "channel": "desktop", "method": "grantAccess", "args": {"kind": "files"}}'
send '{"op": "pick", "answer": "'"$granted"'"}'
sent=1
await 1
expect '"path":"'"$granted"'"'
stop
rm -rf "$journal"
mv "$work/forged" "$journal"
start 60 2>"$work/log"
call libraryLoad '{}'
for ((i = 0; i < 3000; i++)); do
    grep -qxF "$granted" "$journal/searched-folders" 2>/dev/null && break
    sleep 0.02
done
grep -qxF "$granted" "$journal/searched-folders" || fail "the granted folder was never searched"
stop

failures=()
for path in "${victims[@]}"; do
    fingerprint "$path" | cmp -s - "$work/before-$(echo "$path" | md5sum | cut -c1-32)" || failures+=("changed: $path")
done
[ ! -e "$older" ] && grep -rlx --exclude='.*' 'set aside' "$granted" >/dev/null ||
    failures+=("the item an older version set aside was not taken back")
for pair in "${keys[@]}"; do
    grep -qF "${pair#*=}" "$work/log" || failures+=("not in the log: the record of the ${pair%%=*}")
done
if [ "${#failures[@]}" -gt 0 ]; then
    printf '%s\n' "${failures[@]}" >&2
    cat "$work/log" >&2
    fail "${#failures[@]} forged records or names were acted on or not reported"
fi
echo ok
