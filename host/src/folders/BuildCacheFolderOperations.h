#pragma once
// Trashing, deleting and restoring generated folders for the Build caches
// page. Each folder is checked again with the build-cache authorization, then
// reached from its grant root without following links and compared with the
// checked identity before anything moves. Undo records live in memory for the
// run. Not thread-safe: the bridge runs one operation at a time on its worker.
#include <map>
#include <string>
#include <variant>

#include "host/src/folders/FolderAuthorization.h"
#include "host/src/folders/FolderError.h"
#include "host/src/folders/FreedesktopTrash.h"

namespace bnhost {

class BuildCacheFolderOperations {
public:
    BuildCacheFolderOperations(const FolderAuthorization& authorization, FreedesktopTrash trash = FreedesktopTrash());

    // Moves the folder to the Trash; answers a new undo token (UUID text).
    // changed when the item is not authorized or changed on the way.
    FolderResult<std::string> trash(const protocol::FolderItem& folder);

    // Deletes the folder and everything inside. What was removed before an
    // error stays removed.
    FolderResult<std::monostate> deletePermanently(const protocol::FolderItem& folder);

    // Puts a trashed folder back. changed for an unknown token, a root that is
    // no longer an active grant, an entry at the old place or a linked parent;
    // the record stays after every failure but an unknown token.
    FolderResult<std::monostate> restore(const std::string& token);

    bool hasUndo(const std::string& token) const { return undo_.count(token) != 0; }

private:
    struct UndoRecord {
        std::string former;  // the folder's path before the move
        TrashRecord trashed;
        std::string root;  // the grant root it was found in
    };

    const FolderAuthorization& authorization_;
    FreedesktopTrash trash_;
    std::map<std::string, UndoRecord> undo_;
};

}  // namespace bnhost
