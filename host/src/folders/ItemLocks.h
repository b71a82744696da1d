#pragma once
// Locks on the items a removal checks and acts on, so that copies of the
// program that share no data folder (two installs, two users reading one
// shared folder) still take turns on the items themselves: one never removes
// the kept copy of a duplicate while the other removes its twin. Each item is
// opened without following any link and locked with flock(2), an advisory
// lock every copy takes the same way; the locks are taken in one fixed order,
// by device and inode, so two removals that want the same two items never
// wait for each other. Held from the checks of a removal to the end of its
// act, inside the removal turn.
#include <functional>
#include <string>
#include <vector>

#include "base/Fd.h"
#include "host/src/folders/FolderError.h"

namespace bnhost {

class ItemLocks {
public:
    // Locks the items at the absolute `paths`, waiting for a bounded time
    // while another holds one (and while `stopped` says no and the process is
    // not ending: unavailable then). Several names of one item lock it once.
    // changed when an item is missing, reached through a link, or no longer
    // at its path once locked. An item this process may not open for reading
    // cannot be locked and is left out: checking a kept copy reads it, so
    // only a copy running as another user could check that item meanwhile.
    // So is an item on a file system that refuses the lock (an NFS mount
    // locks only what is open for writing): its removal rests on the checks.
    static FolderResult<ItemLocks> take(const std::vector<std::string>& paths,
                                        const std::function<bool()>& stopped = {});

    // How many items are locked (tests).
    std::size_t count() const { return held_.size(); }

private:
    std::vector<bn::fs::UniqueFd> held_;
};

}  // namespace bnhost
