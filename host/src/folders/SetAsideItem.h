#pragma once
// The first step of every removal: the item the app reviewed is bound to the
// identity it measured, then moved under a fresh unpredictable hidden name in
// its own folder. Whatever is done next (deleting the tree, moving it to the
// Trash) acts on that name, which nobody else knows, so a folder renamed into
// the old place meanwhile is never touched. Shared by the build-cache folders
// and the library items.
#include <optional>
#include <string>

#include "base/FileIdentity.h"
#include "host/src/folders/FolderError.h"
#include "protocol/FolderItem.h"

namespace bnhost {

// What a removal accepts: a real folder, or a regular file.
enum class ItemType { folder, file };

// The identity the app sent, as the file system reports one (device, inode,
// birth time; mode and mount unknown).
bn::fs::FileIdentity fileIdentityOf(const protocol::ItemIdentity& identity);

class SetAsideItem {
public:
    // Checks that the entry `name` of `parentFd` (not followed when a link)
    // is of `type` and is `expected`, renames it to a fresh hidden name in
    // the same folder without replacing anything, and checks that what now
    // stands under that name is still `expected`; on a mismatch it is renamed
    // back and the answer is `changed`. `parentFd` must stay open while this
    // object lives.
    static FolderResult<SetAsideItem> take(int parentFd, const std::string& name, const bn::fs::FileIdentity& expected,
                                           ItemType type);

    SetAsideItem(SetAsideItem&& other) noexcept;
    SetAsideItem& operator=(SetAsideItem&&) = delete;
    SetAsideItem(const SetAsideItem&) = delete;
    // Puts the item back under its name unless it was released.
    ~SetAsideItem();

    int parent() const { return parentFd_; }
    const std::string& name() const { return name_; }
    const std::string& hiddenName() const { return hidden_; }
    // The item as found under the hidden name (mode and mount included).
    const bn::fs::FileIdentity& identity() const { return identity_; }

    // Renames the item (or what is left of it) back to its name, never
    // replacing an entry. False when that failed: it then stays under the
    // hidden name.
    bool putBack();
    // The item has left the hidden name (removed, or moved on): nothing to put back.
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
