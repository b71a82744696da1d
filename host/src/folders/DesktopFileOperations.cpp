/*
 * Moves folders to the Trash, deletes them and puts them back, working on a name inside an opened
 * parent folder. Trashing and deleting both start with checkAndReach, which has the folder
 * authorized, opens its parent from the grant root and confirms that the name still leads to the
 * authorized folder. After the move or deletion the disk is looked at again before success is
 * answered. A successful trash files an undo record under a new token, and restore uses that
 * record up.
 */
#include "host/src/folders/DesktopFileOperations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QUuid>
#include <cerrno>

#include "host/src/folders/SafeRemoval.h"
#include "base/Paths.h"

namespace bnhost {

namespace {

using bn::fs::UniqueFd;

// The parent folder of `path`, reached from `root` without following links.
FolderResult<UniqueFd> openParent(const std::string& root, const std::string& path)
{
    // O_PATH needs no read permission on the folder, and the descriptor serves only as the
    // starting point for the next open.
    UniqueFd rootFd = bn::fs::openNoLinks(AT_FDCWD, root, O_PATH | O_DIRECTORY);
    // A link or a non-folder where a folder was expected means the tree is no longer as checked,
    // so it is answered as changed; other failures keep their errno.
    if (!rootFd.valid())
        return errno == ELOOP || errno == ENOTDIR ? FolderError::changed() : FolderError::fromErrno(errno);
    // With root /g and path /g/app/build the parent is /g/app and the part opened below the root
    // is "app".
    const std::string parent = bn::splitParent(path).first;
    // "" when the parent is the root itself.
    const std::string below(bn::relativeInside(parent, root).value_or(""));
    UniqueFd parentFd = bn::fs::openNoLinks(rootFd.get(), below, O_PATH | O_DIRECTORY);
    if (!parentFd.valid())
        return errno == ELOOP || errno == ENOTDIR ? FolderError::changed() : FolderError::fromErrno(errno);
    return parentFd;
}

// The checked folder's parent, with the folder in it still the checked one.
FolderResult<UniqueFd> reach(const protocol::FolderItem& folder, const bn::fs::FileIdentity& checked)
{
    FolderResult<UniqueFd> parent = openParent(folder.root, folder.path);
    if (!succeeded(parent))
        return parent;
    // The authorization looked at the full path, and the tree may have been altered before the
    // parent was opened. Looking the name up again through the descriptor ties the checked
    // identity to the very parent the caller will act in.
    const std::optional<bn::fs::FileIdentity> now =
        bn::fs::identityAt(std::get<UniqueFd>(parent).get(), bn::splitParent(folder.path).second);
    if (!now || !S_ISDIR(now->mode) || !now->sameObject(checked))
        return FolderError::changed();
    return parent;
}

// A folder that passed the authorization and was reached from its grant root:
// its parent folder, its name there and the identity it was checked with.
struct ReachedFolder {
    // Owns the descriptor: a number taken from it with get() is valid only while this struct
    // lives.
    UniqueFd parent;
    std::string name;
    bn::fs::FileIdentity checked;
};

FolderResult<ReachedFolder> checkAndReach(const FolderAuthorization& authorization, const protocol::FolderItem& folder)
{
    const std::optional<bn::fs::FileIdentity> checked = authorization.check(folder);
    if (!checked)
        return FolderError::changed();
    FolderResult<UniqueFd> parent = reach(folder, *checked);
    if (const FolderError* e = failureOf(parent))
        return *e;
    return ReachedFolder{std::move(std::get<UniqueFd>(parent)), bn::splitParent(folder.path).second, *checked};
}

// Counts a place as free only on ENOENT. Any other failure reads as occupied, and so does a
// dangling link, because links are not followed.
bool existsAt(int dirFd, const std::string& name)
{
    struct stat st {};
    return ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

}  // namespace

DesktopFileOperations::DesktopFileOperations(const FolderAuthorization& authorization, FreedesktopTrash trash)
    : authorization_(authorization), trash_(std::move(trash))
{
}

FolderResult<std::string> DesktopFileOperations::trash(const protocol::FolderItem& folder)
{
    FolderResult<ReachedFolder> reached = checkAndReach(authorization_, folder);
    if (const FolderError* e = failureOf(reached))
        return *e;
    const int parentFd = std::get<ReachedFolder>(reached).parent.get();
    const std::string& name = std::get<ReachedFolder>(reached).name;

    FolderResult<TrashRecord> moved = trash_.moveToTrash(parentFd, name, folder.path);
    if (const FolderError* e = failureOf(moved))
        return *e;
    const TrashRecord& record = std::get<TrashRecord>(moved);
    // The move must show on the disk: the old place is free, the Trash holds it.
    if (existsAt(parentFd, name))
        return FolderError::changed();
    struct stat st {};
    if (::lstat(record.filesPath().c_str(), &st) != 0)
        return FolderError::changed();

    // The record is stored only after both looks at the disk, so a token is never handed out for a
    // move that could not be confirmed.
    const std::string token = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    undo_[token] = UndoRecord{folder.path, record, folder.root};
    return token;
}

FolderResult<std::monostate> DesktopFileOperations::deletePermanently(const protocol::FolderItem& folder)
{
    FolderResult<ReachedFolder> reached = checkAndReach(authorization_, folder);
    if (const FolderError* e = failureOf(reached))
        return *e;
    const int parentFd = std::get<ReachedFolder>(reached).parent.get();
    const std::string& name = std::get<ReachedFolder>(reached).name;

    // The checked identity goes along with the name, since a name alone could by this time stand
    // for another folder.
    FolderResult<std::monostate> removed = SafeRemoval::removeTree(parentFd, name, std::get<ReachedFolder>(reached).checked);
    if (const FolderError* e = failureOf(removed))
        return *e;
    if (existsAt(parentFd, name))
        return FolderError::changed();
    return std::monostate{};
}

FolderResult<std::monostate> DesktopFileOperations::restore(const std::string& token)
{
    const auto found = undo_.find(token);
    if (found == undo_.end())
        return FolderError::changed();
    const UndoRecord& record = found->second;
    // The grant may have ended since the folder was trashed, and nothing is written back into a
    // root that is no longer granted.
    if (!authorization_.activeRoot(record.root))
        return FolderError::changed();
    struct stat st {};
    // Anything at the old path refuses the restore, even a dangling link, and so does a lookup
    // that fails for a reason other than ENOENT.
    if (::lstat(record.former.c_str(), &st) == 0 || errno != ENOENT)
        return FolderError::changed();
    FolderResult<UniqueFd> parent = openParent(record.root, record.former);
    if (const FolderError* e = failureOf(parent))
        return *e;
    FolderResult<std::monostate> moved =
        trash_.restore(record.trashed, std::get<UniqueFd>(parent).get(), bn::splitParent(record.former).second);
    if (const FolderError* e = failureOf(moved))
        return *e;
    // Erased only after success, so a failed restore can be tried again with the same token, while
    // a used token answers changed. `record` refers into this entry and must not be read after
    // this line.
    undo_.erase(found);
    return std::monostate{};
}

}  // namespace bnhost
