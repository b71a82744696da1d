#include "host/src/library/LibraryRemovals.h"

#include <sys/stat.h>

#include <QUuid>
#include <cerrno>
#include <vector>

#include "base/Paths.h"
#include "base/ResolvedPath.h"
#include "host/src/errors/HostErrors.h"
#include "host/src/folders/RemovalPause.h"
#include "protocol/LibraryEntry.h"

namespace bnhost::library {

namespace {

constexpr std::int64_t kDayMs = 86400000;

[[noreturn]] void fail(LibraryError error) { throw LibraryFailure(error); }

bool isTrue(const std::optional<bool>& flag) { return flag == std::optional<bool>(true); }

// An entry the app offered for removal, as the scan described it.
void requireOffered(const protocol::SentLibraryEntry& entry)
{
    if (!entry.isMap || !isTrue(entry.canTrash) || !isTrue(entry.complete))
        fail(LibraryError::changed);
}

bool exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

}  // namespace

ItemStatus LibraryRemovals::checkedStatus(const std::string& path, const protocol::SentLibraryEntry& entry) const
{
    const std::optional<ItemStatus> status = statusOf(path);
    if (!status || !entry.identity || *entry.identity != status->identity())
        fail(LibraryError::changed);
    return *status;
}

std::string LibraryRemovals::validated(const protocol::LibraryRemoval& request)
{
    scanner_.checkStop();
    const protocol::SentLibraryEntry& entry = request.entry;
    requireOffered(entry);
    const std::string path = scanner_.current(entry, false);
    const bool app = isTrue(entry.app);

    if (request.days) {
        const std::optional<ItemStatus> status = statusOf(path);
        if (!status)
            fail(LibraryError::changed);
        const std::int64_t now = scanner_.nowMs();
        const std::optional<std::int64_t> opened = scanner_.lastOpened(path, *status, app, now);
        const std::int64_t created = status->created().milliseconds();
        const std::int64_t modified = status->modified.milliseconds();
        const std::int64_t days = *request.days;
        if (days != 30 && days != 90 && days != 365)
            fail(LibraryError::changed);
        if (!opened)
            fail(LibraryError::changed);
        const std::int64_t cutoff = now - days * kDayMs;
        if (*opened >= cutoff)
            fail(LibraryError::openedSince);
        if (!(created < cutoff && modified < cutoff))
            fail(LibraryError::changed);
    }
    if (request.unknown == std::optional<bool>(true)) {
        const std::optional<ItemStatus> status = statusOf(path);
        if (!status)
            fail(LibraryError::changed);
        if (scanner_.lastOpened(path, *status, app, scanner_.nowMs()))
            fail(LibraryError::openedSince);
    }
    if (request.keeper) {
        const protocol::SentLibraryEntry& keeper = *request.keeper;
        if (!keeper.isMap)
            fail(LibraryError::changed);
        // A missing text and a text differ; two missing texts are equal.
        if (keeper.path == entry.path || keeper.fileId == entry.fileId)
            fail(LibraryError::changed);
        const std::string removed = hasher_.hash(entry);
        const std::string kept = hasher_.hash(keeper);
        if (removed != kept)
            fail(LibraryError::changed);
        const std::string keeperPath = scanner_.current(keeper, false);
        // Two names of one file (a hard link, the same folder seen through a
        // bind mount) are no copies of each other: told by the disk, whatever
        // the request's texts say.
        const std::optional<ItemStatus> keptStatus = statusOf(keeperPath);
        const std::optional<ItemStatus> removedStatus = statusOf(path);
        if (!keptStatus || !removedStatus
            || (keptStatus->device == removedStatus->device && keptStatus->inode == removedStatus->inode))
            fail(LibraryError::changed);
    }
    scanner_.current(entry, true);
    return path;
}

ItemLocks LibraryRemovals::lockItems(const protocol::LibraryRemoval& request)
{
    scanner_.checkStop();
    requireOffered(request.entry);
    std::vector<std::string> paths{scanner_.current(request.entry, false)};
    if (request.keeper && request.keeper->isMap)
        paths.push_back(scanner_.current(*request.keeper, false));
    return actions_.lock(paths);
}

std::string LibraryRemovals::trash(const protocol::LibraryRemoval& request)
{
    // One removal at a time in this data folder, and none of these items by
    // any other copy, from the checks to the move.
    const RemovalTurn turn = actions_.turn();
    const ItemLocks locks = lockItems(request);
    const std::string path = validated(request);
    const protocol::SentLibraryEntry& entry = request.entry;
    const std::string root = *entry.root;
    // The move checked that the Trash holds the reviewed item. Whatever
    // stands at the old place now is someone else's and keeps the Undo from
    // putting it back over it.
    const TrashRecord record = actions_.moveToTrash(root, path, checkedStatus(path, entry));
    pauseRemoval(RemovalOp::trash, RemovalStep::settled);
    const std::string token = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    undo_[token] = UndoRecord{path, record, entry};
    return token;
}

void LibraryRemovals::deletePermanently(const protocol::LibraryRemoval& request)
{
    const RemovalTurn turn = actions_.turn();
    const ItemLocks locks = lockItems(request);
    const std::string path = validated(request);
    const protocol::SentLibraryEntry& entry = request.entry;
    const std::string root = *entry.root;
    // The reviewed item was removed under its staging name; a file of the
    // same name made meanwhile is someone else's.
    actions_.remove(root, path, checkedStatus(path, entry));
    pauseRemoval(RemovalOp::deletion, RemovalStep::settled);
}

protocol::LibraryEntry LibraryRemovals::restore(const std::string& token)
{
    const auto found = undo_.find(token);
    if (found == undo_.end())
        fail(LibraryError::undoConflict);
    const UndoRecord& record = found->second;
    const std::optional<std::string>& root = record.entry.root;
    if (!root || !scanner_.grants().kindFor(*root))
        fail(LibraryError::undoConflict);
    if (exists(record.former))
        fail(LibraryError::undoConflict);
    const std::string parent = bn::splitParent(record.former).first;
    if (bn::fs::resolvedPath(parent) != parent)
        fail(LibraryError::undoConflict);
    // A termination signal waits for the move back and its info file.
    const RemovalTurn turn = actions_.turn();
    actions_.restore(record.trashed, *root, record.former);

    // The item is back: the record goes now, so a failed description below
    // does not leave a token that can only answer "conflict".
    const std::string former = record.former;
    const std::string rootPath = *root;
    const bool app = isTrue(record.entry.app);
    undo_.erase(found);
    scanner_.beginOperation();
    return scanner_.row(former, rootPath, app);
}

}  // namespace bnhost::library
