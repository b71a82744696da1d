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
#include "host/src/folders/SetAsideItem.h"

namespace bnhost {

class SafeRemoval {
public:
    // Removes the folder `name` of `parentFd` with everything inside. The
    // folder must still be `expected` (same device and inode) and lie on its
    // parent's mount. What was removed before an error stays removed.
    static FolderResult<std::monostate> removeTree(int parentFd, const std::string& name,
                                                   const bn::fs::FileIdentity& expected);

    // Removes the item `name` of `parentFd` only when it is `expected` (see
    // SetAsideItem): it is first set aside under a hidden name, then removed
    // there (a folder with everything inside, not crossing mounts). When the
    // removal stops half-way, what is left goes back under `name`.
    static FolderResult<std::monostate> removeBound(int parentFd, const std::string& name,
                                                    const bn::fs::FileIdentity& expected, ItemType type);
};

}  // namespace bnhost
