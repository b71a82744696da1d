/*
 * Moves an item about to be deleted to a staging name in its own folder and can move it back. take
 * checks the identity, renames, and checks again; the object it returns carries the duty to undo
 * the rename, tracked by pending_. After a successful removal the caller must call release,
 * otherwise the destructor runs putBack. The identifier functions make and recognise staging names
 * from one prefix and one digit format, so they have to change together.
 */
#include "host/src/folders/SetAsideItem.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <utility>

#include "base/Paths.h"
#include "base/Utf8.h"

namespace bnhost {

namespace {

constexpr const char* kStagingPrefix = ".brightnook-removing-";
constexpr int kMaxVisibleNames = 1000;

}  // namespace

bool hasType(const bn::fs::FileIdentity& id, ItemType type)
{
    // Both tests look at the file type bits, so a link, socket or device matches neither type.
    return type == ItemType::folder ? S_ISDIR(id.mode) : S_ISREG(id.mode);
}

// Id128 prints the UUID without braces or hyphens, which gives the 32 digits that isRemovalId
// accepts.
std::string freshRemovalId() { return QUuid::createUuid().toString(QUuid::Id128).toStdString(); }

bool isRemovalId(std::string_view text)
{
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string stagingNameFor(const std::string& id) { return kStagingPrefix + id; }

bool isStagingName(std::string_view name)
{
    const std::string_view prefix(kStagingPrefix);
    return name.starts_with(prefix) && isRemovalId(name.substr(prefix.size()));
}

std::optional<std::string> putBackVisibly(int fromFd, const std::string& from, int parentFd, const std::string& name)
{
    if (::renameat2(fromFd, from.c_str(), parentFd, name.c_str(), RENAME_NOREPLACE) == 0)
        return name;
    // Only a taken name is worth another try; a different error ends the attempts with the entry
    // still under its old name.
    if (errno != EEXIST)
        return std::nullopt;
    for (int n = 1; n <= kMaxVisibleNames; ++n) {
        const std::string suffix = n == 1 ? " (not removed)" : " (not removed " + std::to_string(n) + ")";
        // Keeps the whole name within 255 bytes: the first suffix takes 14, which leaves 241 for
        // the original name.
        const std::string other = bn::utf8Prefix(name, 255 - suffix.size()) + suffix;
        if (::renameat2(fromFd, from.c_str(), parentFd, other.c_str(), RENAME_NOREPLACE) == 0)
            return other;
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

bn::fs::FileIdentity fileIdentityOf(const protocol::ItemIdentity& identity)
{
    bn::fs::FileIdentity id;
    id.dev = static_cast<dev_t>(identity.device);
    id.ino = static_cast<ino_t>(identity.inode);
    if (identity.birthSeconds)
        id.birth = bn::fs::BirthTime{*identity.birthSeconds, identity.birthNanoseconds};
    return id;
}

SetAsideItem::SetAsideItem(int parentFd, std::string name, std::string hidden, bn::fs::FileIdentity identity)
    : parentFd_(parentFd),
      name_(std::move(name)),
      hidden_(std::move(hidden)),
      identity_(identity)
{}

// The source gives up its pending_ flag, so its destructor does not undo the rename when take
// hands its local object to the caller.
SetAsideItem::SetAsideItem(SetAsideItem&& other) noexcept
    : parentFd_(other.parentFd_),
      name_(std::move(other.name_)),
      hidden_(std::move(other.hidden_)),
      identity_(other.identity_),
      pending_(std::exchange(other.pending_, false))
{}

SetAsideItem::~SetAsideItem()
{
    if (pending_)
        putBack();
}

std::optional<std::string> SetAsideItem::putBack()
{
    if (!pending_)
        return name_;
    std::optional<std::string> at = putBackVisibly(parentFd_, hidden_, parentFd_, name_);
    // On failure pending_ stays true, so the destructor tries once more.
    if (at)
        pending_ = false;
    return at;
}

FolderResult<SetAsideItem> SetAsideItem::take(int parentFd, const std::string& parentPath, const std::string& name,
                                              const bn::fs::FileIdentity& expected, ItemType type,
                                              const std::string& staged)
{
    const std::optional<bn::fs::FileIdentity> before = bn::fs::identityAt(parentFd, name);
    if (!before)
        return errno == ENOENT ? FolderError::changed() : FolderError::fromErrno(errno);
    if (!hasType(*before, type) || !before->sameObject(expected))
        return FolderError::changed();

    // ENOENT here means the entry went away after the check above, which counts as changed and not
    // as a system error.
    if (::renameat2(parentFd, name.c_str(), parentFd, staged.c_str(), RENAME_NOREPLACE) != 0)
        return errno == ENOENT ? FolderError::changed() : FolderError::fromErrno(errno);
    // From here on the destructor puts back whatever stands under the staging name.
    SetAsideItem aside(parentFd, name, staged, *before);
    // The entry may have been swapped between the check and the rename.
    const std::optional<bn::fs::FileIdentity> after = bn::fs::identityAt(parentFd, aside.hidden_);
    if (!after || !hasType(*after, type) || !after->sameObject(expected)) {
        // Someone else's item: back where it was, or visibly beside it.
        const std::optional<std::string> at = aside.putBack();
        if (at && *at != name)
            return FolderError::leftAt(bn::joinPath(parentPath, *at), 0);
        return FolderError::changed();
    }
    // The identity measured under the staging name replaces the one taken before the rename;
    // removeBound passes it on to removeStaged.
    aside.identity_ = *after;
    return aside;
}

}  // namespace bnhost
