#pragma once
// What start-up recovery proves about a removal record before it acts on it
// (RemovalRecovery): the grant the removal was checked against still holds
// the item's folder, a deletion's staging name is the one the record made,
// and a Trash record names a Trash folder of this user on the item's own file
// system and an info file it reserved itself. A record may come from a data
// folder restored from a backup or copied from another machine, or from
// another version: nothing in it is taken on trust.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/Fd.h"
#include "host/src/folders/RemovalJournal.h"

namespace bnhost {

// The granted folder the record's item lies in, when it is one of
// `activeRoots` (the grants usable now): the record's own root, which must
// hold its folder; for an earlier version's record, which kept none, the
// innermost active grant that holds it. nullopt otherwise.
std::optional<std::string> grantOfRecord(const RemovalRecord& record, const std::vector<std::string>& activeRoots);

// Whether a deletion record's staged name is the one it made: the staging
// name of its identifier, or for an earlier version's record a name in the
// exact form the program makes.
bool stagedNameIsOwn(const RemovalRecord& record);

// The Trash folder a record names, opened.
struct RecordedTrash {
    bn::fs::UniqueFd files;  // invalid when the Trash folder (or files/) is gone
    bn::fs::UniqueFd info;   // invalid when the Trash folder (or info/) is gone
    std::string top;         // the folder its info paths are relative to; "" for full paths (the home Trash)
};

// The record's Trash folder when it is the home Trash (`dataHome`/Trash) or
// a mount's `$top/.Trash/$uid` or `$top/.Trash-$uid` of this user, with
// files/ and info/ real folders of this user on the item's file system; the
// reason otherwise. A Trash folder that is gone opens as empty.
std::variant<RecordedTrash, std::string> openRecordedTrash(const RemovalRecord& record, const std::string& dataHome);

// Who made the info file of a Trash record's entry.
enum class InfoOwner {
    none,   // there is none
    ours,   // it carries the record's identifier and names the record's item
    other,  // anything else: another program's, or an earlier version's without an identifier
};
InfoOwner infoOwnerOf(const RecordedTrash& trash, const RemovalRecord& record);

}  // namespace bnhost
