#pragma once
// At start-up: settles what removals of a process that ended mid-way left
// behind, so no item stays under a name the user cannot see; and acts only
// on what a record proves it made (RecordProof).
//
// - A Trash move whose item reached the Trash is done (its info file was
//   written first); one that never moved drops the info file it reserved
//   (the one carrying its identifier).
// - A deletion whose staged item is still the reviewed one is finished (the
//   user asked for it), or put back when it cannot be.
// - A record that fails a check is set aside (RemovalJournal::setAside) and
//   never carried out: its folder outside the grants usable now, a staging
//   name it did not make, another item under the staging name or in the
//   Trash, a Trash folder that is not this user's on the item's file system,
//   an info file it did not write. So is a record file that cannot be read.
// - Items set aside by older versions (".brightnook-removing-" and 32 hex
//   digits, with no record) found under the granted folders go back under
//   their names where an orphan info file in the Trash still tells it, else
//   under a visible name. Each granted folder is searched once (listed in the
//   journal folder).
// Everything runs in the user's removal turn (RemovalJournal::turn).
#include <functional>
#include <string>
#include <vector>

#include "host/src/folders/RemovalJournal.h"

namespace bnhost {

// A record the recovery did not settle, for the log and the user.
struct RecoveryProblem {
    enum class Kind {
        refused,     // it failed a check: set aside, never carried out
        unreadable,  // its file cannot be read as a record: set aside
        unsettled,   // its item is still staged: tried again at the next start
    };
    Kind kind = Kind::refused;
    std::string record;  // the record's file (where it is now)
    std::string item;    // the item's name; "" for an unreadable record
    std::string where;   // where the item is now; "" when it was not found
    std::string reason;  // why, for the log
};

struct RecoveryReport {
    int finished = 0;    // records whose item ended where the user asked
    int putBack = 0;     // items back under their names (or beside them)
    int unresolved = 0;  // records kept for a later start
    int setAside = 0;    // records set aside, never carried out
    std::vector<RecoveryProblem> problems;
};

// Settles every record of the journal; `activeRoots`: the granted folders
// usable now.
RecoveryReport recoverRemovals(const RemovalJournal& journal, const std::vector<std::string>& activeRoots);

// Puts back the older versions' set-aside items under each of `roots` not
// searched before; stops early when `stopped` says so.
RecoveryReport recoverSetAside(const RemovalJournal& journal, const std::vector<std::string>& roots,
                               const std::function<bool()>& stopped = {});

}  // namespace bnhost
