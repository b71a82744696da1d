#include "host/src/folders/SetAsideItem.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <QUuid>
#include <cerrno>
#include <utility>

namespace bnhost {

namespace {

bool hasType(const bn::fs::FileIdentity& id, ItemType type)
{
    return type == ItemType::folder ? S_ISDIR(id.mode) : S_ISREG(id.mode);
}

std::string freshHiddenName()
{
    return ".brightnook-removing-" + QUuid::createUuid().toString(QUuid::Id128).toStdString();
}

}  // namespace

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

bool SetAsideItem::putBack()
{
    if (!pending_)
        return true;
    if (::renameat2(parentFd_, hidden_.c_str(), parentFd_, name_.c_str(), RENAME_NOREPLACE) != 0)
        return false;
    pending_ = false;
    return true;
}

FolderResult<SetAsideItem> SetAsideItem::take(int parentFd, const std::string& name,
                                              const bn::fs::FileIdentity& expected, ItemType type)
{
    const std::optional<bn::fs::FileIdentity> before = bn::fs::identityAt(parentFd, name);
    if (!before)
        return errno == ENOENT ? FolderError::changed() : FolderError::fromErrno(errno);
    if (!hasType(*before, type) || !before->sameObject(expected))
        return FolderError::changed();

    std::string hidden = freshHiddenName();
    if (::renameat2(parentFd, name.c_str(), parentFd, hidden.c_str(), RENAME_NOREPLACE) != 0)
        return errno == ENOENT ? FolderError::changed() : FolderError::fromErrno(errno);
    // From here on the destructor puts back whatever stands under the hidden name.
    SetAsideItem aside(parentFd, name, std::move(hidden), *before);
    // The entry may have been swapped between the check and the rename.
    const std::optional<bn::fs::FileIdentity> after = bn::fs::identityAt(parentFd, aside.hidden_);
    if (!after || !hasType(*after, type) || !after->sameObject(expected))
        return FolderError::changed();
    aside.identity_ = *after;
    return aside;
}

}  // namespace bnhost
