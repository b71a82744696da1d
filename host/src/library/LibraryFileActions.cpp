/*
 * Carries out moves to the Trash, removals and restores of library items through the shared folder
 * operations. Moving and removing take the same path: open the item's parent below its root,
 * compare the item there with the status it was checked with, then pass on that open parent
 * together with the expected identity. Results come back through one helper that turns errors into
 * exceptions, except in restoring, which has its own mapping.
 */
#include "host/src/library/LibraryFileActions.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/NoFollow.h"
#include "base/Paths.h"
#include "host/src/errors/HostErrors.h"
#include "host/src/folders/SafeRemoval.h"

namespace bnhost::library {

namespace {

[[noreturn]] void fail(LibraryError error) { throw LibraryFailure(error); }

// Returns the value of a folder operation or throws its error. Only `changed` becomes a
// LibraryFailure; other kinds are thrown as a FolderError copy, which outlives `result`.
template <typename T>
T take(FolderResult<T> result)
{
    if (const FolderError* e = failureOf(result)) {
        if (e->kind == FolderError::Kind::changed)
            fail(LibraryError::changed);
        throw *e;
    }
    return std::get<T>(std::move(result));
}

// The parent folder of `path`, reached from `root` without following links.
bn::fs::UniqueFd openParent(const std::string& root, const std::string& path)
{
    // For root /data/apps and path /data/apps/x/tool, the parent is /data/apps/x and the part
    // walked below the root is "x". An item directly in the root has the root as its parent.
    const std::string parent = bn::splitParent(path).first;
    if (parent != root && !bn::isStrictlyInside(parent, root))
        fail(LibraryError::changed);
    // O_PATH only locates a folder, so it needs no read permission on it. Failure for whatever
    // reason is reported as `changed`.
    bn::fs::UniqueFd rootFd = bn::fs::openNoLinks(AT_FDCWD, root, O_PATH | O_DIRECTORY);
    if (!rootFd.valid())
        fail(LibraryError::changed);
    const std::string below(bn::relativeInside(parent, root).value_or(""));
    // Walked from the descriptor just opened, so a root renamed in the meantime does not lead this
    // step elsewhere.
    bn::fs::UniqueFd parentFd = bn::fs::openNoLinks(rootFd.get(), below, O_PATH | O_DIRECTORY);
    if (!parentFd.valid())
        fail(LibraryError::changed);
    return parentFd;
}

// The identity the folder operations bind a move or removal to.
bn::fs::FileIdentity identityOf(const ItemStatus& status)
{
    bn::fs::FileIdentity identity;
    identity.dev = static_cast<dev_t>(status.device);
    identity.ino = static_cast<ino_t>(status.inode);
    identity.mode = status.mode;
    identity.uid = status.uid;
    identity.mountId = status.mountId;
    // Not every file system reports a birth time; without one the field keeps its default.
    if (status.born)
        identity.birth = bn::fs::BirthTime{status.born->seconds, status.born->nanoseconds};
    return identity;
}

// Library items are files and application bundles (folders); nothing else
// is ever moved or removed.
ItemType typeOf(const ItemStatus& status)
{
    if (status.isDirectory())
        return ItemType::folder;
    if (status.isRegular())
        return ItemType::file;
    // A symbolic link, socket or device ends here. No return follows because fail() is marked
    // noreturn.
    fail(LibraryError::changed);
}

// The item in its parent must still be the one that was checked.
void expectAt(int parentFd, const std::string& name, const ItemStatus& expected)
{
    const std::optional<ItemStatus> now = statusAt(parentFd, name);
    // The mode is compared as well, so an item whose permissions were altered since the check is
    // refused too.
    if (!now || now->identity() != expected.identity() || now->mode != expected.mode)
        fail(LibraryError::changed);
}

}  // namespace

TrashRecord LibraryFileActions::moveToTrash(const std::string& root, const std::string& path,
                                            const ItemStatus& expected) const
{
    const bn::fs::UniqueFd parent = openParent(root, path);
    const std::string name(bn::lastComponent(path));
    expectAt(parent.get(), name, expected);
    return take(trash_.moveToTrash(parent.get(), name, path, root, identityOf(expected), typeOf(expected)));
}

void LibraryFileActions::remove(const std::string& root, const std::string& path, const ItemStatus& expected) const
{
    const bn::fs::UniqueFd parent = openParent(root, path);
    const std::string name(bn::lastComponent(path));
    expectAt(parent.get(), name, expected);
    // The journal uses the data folder of trash_, the same one turn() waits on; a different folder
    // here would put removals outside that turn.
    take(SafeRemoval::removeBound(RemovalJournal(trash_.dataHome()), parent.get(), path, root, identityOf(expected),
                                  typeOf(expected)));
}

RemovalTurn LibraryFileActions::turn() const { return take(RemovalJournal(trash_.dataHome()).turn()); }

ItemLocks LibraryFileActions::lock(const std::vector<std::string>& paths) const { return take(ItemLocks::take(paths)); }

void LibraryFileActions::restore(const TrashRecord& record, const std::string& root, const std::string& former) const
{
    bn::fs::UniqueFd parent;
    try {
        parent = openParent(root, former);
    } catch (const LibraryFailure&) {
        // For an undo, a former folder that is gone or replaced means there is no place to put the
        // item back, so it is reported as a conflict.
        fail(LibraryError::undoConflict);
    }
    FolderResult<std::monostate> moved = trash_.restore(record, parent.get(), std::string(bn::lastComponent(former)));
    if (const FolderError* e = failureOf(moved)) {
        // take() is not used because the kinds map differently here: EEXIST, a name already in
        // use, is a conflict like `changed`, and `error` is looked at only for the system kind.
        if (e->kind == FolderError::Kind::changed || (e->kind == FolderError::Kind::system && e->error == EEXIST))
            fail(LibraryError::undoConflict);
        if (e->kind == FolderError::Kind::notInTrash)
            fail(LibraryError::notInTrash);
        throw *e;
    }
}

}  // namespace bnhost::library
