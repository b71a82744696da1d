# Shared by the removal scripts: what the disk shows of a removal. Expects
# $home and $work to be set (and $sent, $work/out of hostctl_session.bash for
# entry_of).

trash_of() { echo "$1/.local/share/Trash"; }
journal_of() { echo "$1/.local/share/BrightNook/removals"; }

# in_trash TRASH PATH: an info file of TRASH names PATH, is a whole info file
# and its entry is in files/.
in_trash() {
    local info name
    for info in "$1"/info/*.trashinfo; do
        [ -e "$info" ] || continue
        grep -qxF "Path=$2" "$info" || continue
        [ "$(head -1 "$info")" = "[Trash Info]" ] || continue
        grep -q '^DeletionDate=....-..-..T..:..:..$' "$info" || continue
        name=$(basename "$info" .trashinfo)
        [ -e "$1/files/$name" ] && return 0
    done
    return 1
}

# The Trash entry of PATH (in TRASH): its item is in files/.
trashed_entry() {
    local info entry
    for info in "$1"/info/*.trashinfo; do
        [ -e "$info" ] || continue
        entry="$1/files/$(basename "$info" .trashinfo)"
        grep -qxF "Path=$2" "$info" && [ -e "$entry" ] && echo "$entry" && return 0
    done
    return 1
}

# How many records the journal of HOME holds.
records_in() { find "$(journal_of "$1")" -maxdepth 1 -name '*.removal' 2>/dev/null | wc -l; }

# Names the user cannot see, below FOLDER.
hidden_below() { find "$1" -name '.brightnook-removing-*' 2>/dev/null | head -3; }

# Info files of TRASH without their item: the file manager would show an empty entry.
orphan_infos() {
    local info
    for info in "$1"/info/*.trashinfo; do
        [ -e "$info" ] || continue
        [ -e "$1/files/$(basename "$info" .trashinfo)" ] || basename "$info"
    done
}

# The entry map of PATH from the last libraryScan reply.
entry_of() {
    grep -F "{\"id\":$sent," "$work/out" | python3 -c '
import json, sys
d = json.loads(sys.stdin.read())["ok"]
print(json.dumps([e for e in d["entries"] if e["path"] == sys.argv[1]][0]))' "$1"
}
