#pragma once
// What every Trash move and permanent deletion is about to do, on disk before
// anything moves, so that a process that ends mid-way (a crash, kill -9, the
// end of the session) leaves nothing the next start cannot find: one small
// record per item in "<data home>/BrightNook/removals", dropped when the item
// is done. RemovalRecovery finishes or rolls back what is left at start-up,
// and only what it can prove the record made: each record carries its
// removal's identifier (in the staging name and in the Trash info file) and
// the grant it was made under. A record that fails a check is moved to
// "removals/set-aside" and never carried out.
//
// Removals take turns across every running copy of the program that uses one
// data folder: a lock on the data folder is held from the checks of an item to
// the end of its move or deletion, and by the recovery. Copies with different
// data folders meet on the items themselves (ItemLocks).
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/Fd.h"
#include "base/FileIdentity.h"
#include "host/src/folders/FolderError.h"
#include "host/src/folders/OwnRemoval.h"
#include "host/src/folders/SetAsideItem.h"

namespace bnhost {

struct RemovalRecord {
    enum class Kind { trash, deletion };
    Kind kind = Kind::trash;
    // The removal's identifier (freshRemovalId); empty in a record of an
    // earlier version, which had none.
    std::string id;
    std::string root;    // the granted folder the removal was checked against ("" in an earlier version's record)
    std::string parent;  // the item's folder, absolute
    std::string name;    // the item's name in it
    ItemType type = ItemType::file;
    bn::fs::FileIdentity item;  // the reviewed item (device, inode, birth time)
    // A Trash move: the Trash folder and the item's name in its files/.
    std::string trashDir;
    std::string trashName;
    // A deletion: the name in `parent` the item is removed under
    // (stagingNameFor(id)).
    std::string staged;

    std::string toJson() const;
    static std::optional<RemovalRecord> fromJson(const std::string& text);
};

// The removal turn: the data folder's lock and this process's own share of
// it; both last while the value lives.
struct RemovalTurn {
    OwnRemoval own;
    bn::fs::UniqueFd lock;
};

class RemovalJournal {
public:
    // `dataHome`: the user's data folder; the journal is its BrightNook/removals.
    explicit RemovalJournal(std::string dataHome);

    // Waits for the removal turn of this data folder (while `stopped` says no,
    // the process is not ending, and for a bounded time).
    FolderResult<RemovalTurn> turn(const std::function<bool()>& stopped = {}) const;

    // Writes `record` durably; answers its key for update and finish.
    FolderResult<std::string> begin(const RemovalRecord& record) const;
    FolderResult<std::monostate> update(const std::string& key, const RemovalRecord& record) const;
    // The item is done (or was never touched): the record goes.
    void finish(const std::string& key) const;

    // Records left by processes that ended mid-way, and the record files
    // that cannot be read as one (with the reason, for the log).
    struct Pending {
        std::vector<std::pair<std::string, RemovalRecord>> records;
        std::vector<std::pair<std::string, std::string>> unreadable;
        bool empty() const { return records.empty() && unreadable.empty(); }
    };
    Pending pending() const;
    // The records that were set aside (the unreadable ones left out).
    std::vector<RemovalRecord> setAsideRecords() const;
    // Moves the record file `key` out of the journal, to the set-aside
    // folder, where it is kept and never carried out. The path it now has,
    // or nullopt when it could not be moved.
    std::optional<std::string> setAside(const std::string& key) const;

    // No record, and no write of one left unfinished.
    bool empty() const;
    // Removes the temporary files of record writes a process did not finish.
    // Only in the removal turn, when nobody is writing.
    void dropUnfinishedWrites() const;

    // The file that lists the granted folders already searched for set-aside
    // items (RemovalRecovery). Forgetting it makes the next start search
    // them all again: for a deletion that had to go without its record.
    std::string searchedList() const;
    void forgetSearches() const;

    const std::string& folder() const { return folder_; }
    const std::string& dataHome() const { return dataHome_; }

private:
    std::string dataHome_;
    std::string folder_;
};

}  // namespace bnhost
