#pragma once
// The library's way to the folder operations' Trash, removal and restore
// (FreedesktopTrash, SafeRemoval): the item is reached from its grant folder
// without following any link, compared with the identity it was checked
// with, and then moved or removed by the same identity-bound steps as a
// build-cache folder (straight into the Trash and checked there, or staged
// through the removal journal and removed). One adapter, so the library uses
// the same disk code as the folder operations and follows them when they
// change.
#include <string>
#include <vector>

#include "host/src/folders/FreedesktopTrash.h"
#include "host/src/folders/ItemLocks.h"
#include "host/src/folders/RemovalJournal.h"
#include "host/src/library/ItemStatus.h"

namespace bnhost::library {

class LibraryFileActions {
public:
    explicit LibraryFileActions(FreedesktopTrash trash = FreedesktopTrash()) : trash_(std::move(trash)) {}

    // Each throws LibraryFailure(changed) when the item (or a folder on its
    // way) is no longer the checked one, and the folder operations' error
    // (FolderError) for a refused or failed move or removal.
    TrashRecord moveToTrash(const std::string& root, const std::string& path, const ItemStatus& expected) const;
    // A file is unlinked; a folder (an application bundle) is removed with
    // everything inside, never following a link or crossing a mount.
    void remove(const std::string& root, const std::string& path, const ItemStatus& expected) const;
    // Waits for the removal turn of this data folder (see RemovalJournal); it
    // lasts while the value lives. Throws the folder operations' error.
    RemovalTurn turn() const;
    // Locks the items at `paths` (see ItemLocks) while the value lives.
    // Throws LibraryFailure(changed) for an item that is gone or moved, and
    // the folder operations' error when a lock cannot be had.
    ItemLocks lock(const std::vector<std::string>& paths) const;
    // Puts a trashed item back at `former` (inside `root`), never replacing
    // anything: an entry in the way gives LibraryFailure(undoConflict).
    void restore(const TrashRecord& record, const std::string& root, const std::string& former) const;

private:
    FreedesktopTrash trash_;
};

}  // namespace bnhost::library
