#pragma once
// Recursive removal through descriptors: every step is relative to an open
// folder, no symbolic link is ever followed (a link is removed, never its
// target) and the walk stops with an error at a mount boundary.
#include <string>
#include <variant>

#include "base/Fd.h"
#include "base/FileIdentity.h"
#include "base/MountPoints.h"
#include "base/NoFollow.h"
#include "host/src/folders/FolderError.h"
#include "host/src/folders/RemovalJournal.h"
#include "host/src/folders/SetAsideItem.h"

namespace bnhost {

class SafeRemoval {
public:
    // Removes the folder `name` of `parentFd` with everything inside. The
    // folder must still be `expected` (same device and inode) and lie on its
    // parent's mount. What was removed before an error stays removed.
    static FolderResult<std::monostate> removeTree(int parentFd, const std::string& name,
                                                   const bn::fs::FileIdentity& expected);

    // Removes the item at `path` (its entry in the folder `parentFd`) only
    // when it is `expected`: it is first renamed to a staging name the
    // journal knows (see SetAsideItem), then removed there (a folder with
    // everything inside, not crossing mounts). When the removal stops
    // half-way, what is left goes back under its name, or beside it under a
    // visible name when its name was taken meanwhile (`leftAt` says where).
    // A process that ends mid-way leaves the journal's record for the next
    // start (RemovalRecovery). `root`: the granted folder the item was
    // checked against, kept in that record.
    static FolderResult<std::monostate> removeBound(const RemovalJournal& journal, int parentFd,
                                                    const std::string& path, const std::string& root,
                                                    const bn::fs::FileIdentity& expected, ItemType type);

    // Removes the entry `staged` of `parentFd`: a file, or a folder that
    // must be `identity`, with everything inside.
    static FolderResult<std::monostate> removeStaged(int parentFd, const std::string& staged,
                                                     const bn::fs::FileIdentity& identity, ItemType type);
};

}  // namespace bnhost
