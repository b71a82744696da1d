#pragma once
// The first step of a permanent deletion: the item the app reviewed is bound
// to the identity it measured, then moved under a staging name in its own
// folder that the removal journal knows (see RemovalJournal). The deletion
// acts on that name, which nobody else uses, so a folder renamed into the old
// place meanwhile is never touched. Shared by the build-cache folders and the
// library items.
#include <optional>
#include <string>
#include <string_view>

#include "base/FileIdentity.h"
#include "host/src/folders/FolderError.h"
#include "protocol/FolderItem.h"

namespace bnhost {

// What a removal accepts: a real folder, or a regular file.
enum class ItemType { folder, file };

bool hasType(const bn::fs::FileIdentity& id, ItemType type);

// The identity the app sent, as the file system reports one (device, inode,
// birth time; mode and mount unknown).
bn::fs::FileIdentity fileIdentityOf(const protocol::ItemIdentity& identity);

// A removal's identifier: 32 lowercase hex digits, fresh and unpredictable.
std::string freshRemovalId();
bool isRemovalId(std::string_view text);
// The staging name of the removal `id`: hidden and recognisable as ours.
std::string stagingNameFor(const std::string& id);
// Whether `name` has exactly the form of stagingNameFor (every version of
// the program made its staging names so).
bool isStagingName(std::string_view name);

// Moves the entry `from` of `fromFd` back to `name` in `parentFd` without
// replacing anything; when that name is taken meanwhile, to a visible name
// beside it ("NAME (not removed)", then numbered). The name it now has, or
// nullopt when no move worked.
std::optional<std::string> putBackVisibly(int fromFd, const std::string& from, int parentFd, const std::string& name);

class SetAsideItem {
public:
    // Checks that the entry `name` of `parentFd` (not followed when a link)
    // is of `type` and is `expected`, renames it to `staged` in the same
    // folder without replacing anything, and checks that what now stands
    // under that name is still `expected`; on a mismatch it is put back and
    // the answer is `changed` (`leftAt` when its name was taken meanwhile;
    // `parentPath` is the folder's path for that answer). `parentFd` must stay
    // open while this object lives.
    static FolderResult<SetAsideItem> take(int parentFd, const std::string& parentPath, const std::string& name,
                                           const bn::fs::FileIdentity& expected, ItemType type,
                                           const std::string& staged);

    SetAsideItem(SetAsideItem&& other) noexcept;
    SetAsideItem& operator=(SetAsideItem&&) = delete;
    SetAsideItem(const SetAsideItem&) = delete;
    // Puts the item back unless it was released.
    ~SetAsideItem();

    int parent() const { return parentFd_; }
    const std::string& name() const { return name_; }
    const std::string& hiddenName() const { return hidden_; }
    // The item as found under the staging name (mode and mount included).
    const bn::fs::FileIdentity& identity() const { return identity_; }

    // Puts the item (or what is left of it) back under its name, or beside it
    // under a visible name when its name is taken (see putBackVisibly). The
    // name it now has; nullopt when it stays under the staging name.
    std::optional<std::string> putBack();
    // The item has left the staging name (removed): nothing to put back.
    void release() { pending_ = false; }

private:
    SetAsideItem(int parentFd, std::string name, std::string hidden, bn::fs::FileIdentity identity);

    int parentFd_;
    std::string name_;
    std::string hidden_;
    bn::fs::FileIdentity identity_;
    bool pending_ = true;
};

}  // namespace bnhost
