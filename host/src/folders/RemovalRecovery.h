#pragma once
// At start-up: settles what removals of a process that ended mid-way left
// behind, so no item stays under a name the user cannot see.
//
// - A Trash move whose item reached the Trash is done (its info file was
//   written first); one that never moved drops its reserved info file; a
//   foreign item that reached the Trash goes back to its place when that is
//   free, else stays in the Trash with its info file.
// - A deletion whose staged item is still the reviewed one is finished (the
//   user asked for it); anything else under the staging name goes back to its
//   name, or beside it under a visible name.
// - Items set aside by older versions (".brightnook-removing-*" with no
//   record) found under the granted folders go back under their names where
//   an orphan info file in the Trash still tells it, else under a visible
//   name. Each granted folder is searched once (listed in the journal folder).
// Everything runs in the user's removal turn (RemovalJournal::turn).
#include <functional>
#include <string>
#include <vector>

#include "host/src/folders/RemovalJournal.h"

namespace bnhost {

struct RecoveryCount {
    int finished = 0;    // records whose item ended where the user asked
    int putBack = 0;     // items back under their names (or beside them)
    int unresolved = 0;  // records kept for a later start
};

// Settles every record of the journal.
RecoveryCount recoverRemovals(const RemovalJournal& journal);

// Puts back the older versions' set-aside items under each of `roots` not
// searched before; stops early when `stopped` says so.
RecoveryCount recoverSetAside(const RemovalJournal& journal, const std::vector<std::string>& roots,
                              const std::function<bool()>& stopped = {});

}  // namespace bnhost
