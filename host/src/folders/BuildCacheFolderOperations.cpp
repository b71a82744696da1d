#include "host/src/folders/BuildCacheFolderOperations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QUuid>
#include <cerrno>

#include "base/Paths.h"
#include "host/src/folders/RemovalJournal.h"
#include "host/src/folders/RemovalPause.h"
#include "host/src/folders/SafeRemoval.h"

namespace bnhost {

namespace {

using bn::fs::UniqueFd;

// The parent folder of `path`, reached from `root` without following links.
FolderResult<UniqueFd> openParent(const std::string& root, const std::string& path)
{
    UniqueFd rootFd = bn::fs::openNoLinks(AT_FDCWD, root, O_PATH | O_DIRECTORY);
    if (!rootFd.valid())
        return errno == ELOOP || errno == ENOTDIR ? FolderError::changed() : FolderError::fromErrno(errno);
    const std::string parent = bn::splitParent(path).first;
    // "" when the parent is the root itself.
    const std::string below(bn::relativeInside(parent, root).value_or(""));
    UniqueFd parentFd = bn::fs::openNoLinks(rootFd.get(), below, O_PATH | O_DIRECTORY);
    if (!parentFd.valid())
        return errno == ELOOP || errno == ENOTDIR ? FolderError::changed() : FolderError::fromErrno(errno);
    return parentFd;
}

// A folder that passed the authorization and was reached from its grant root:
// its parent folder, its name there and the identity it is bound to.
struct ReachedFolder {
    UniqueFd parent;
    std::string name;
    bn::fs::FileIdentity expected;
};

// The identity a removal binds to: the one the app measured when it reviewed
// the folder, which must still be what the authorization found. A request
// without one (a script, say) binds to the authorization's.
FolderResult<ReachedFolder> checkAndReach(const FolderAuthorization& authorization, const protocol::FolderItem& folder)
{
    const std::optional<bn::fs::FileIdentity> checked = authorization.check(folder);
    if (!checked)
        return FolderError::changed();
    const bn::fs::FileIdentity expected = folder.identity ? fileIdentityOf(*folder.identity) : *checked;
    if (!checked->sameObject(expected))
        return FolderError::changed();
    FolderResult<UniqueFd> parent = openParent(folder.root, folder.path);
    if (const FolderError* e = failureOf(parent))
        return *e;
    return ReachedFolder{std::move(std::get<UniqueFd>(parent)), bn::splitParent(folder.path).second, expected};
}

}  // namespace

BuildCacheFolderOperations::BuildCacheFolderOperations(const FolderAuthorization& authorization, FreedesktopTrash trash)
    : authorization_(authorization),
      trash_(std::move(trash))
{}

FolderResult<std::string> BuildCacheFolderOperations::trash(const protocol::FolderItem& folder)
{
    // One removal at a time for this user, from the checks to the move.
    const FolderResult<RemovalTurn> turn = RemovalJournal(trash_.dataHome()).turn();
    if (const FolderError* e = failureOf(turn))
        return *e;
    FolderResult<ReachedFolder> reached = checkAndReach(authorization_, folder);
    if (const FolderError* e = failureOf(reached))
        return *e;
    const int parentFd = std::get<ReachedFolder>(reached).parent.get();
    const std::string& name = std::get<ReachedFolder>(reached).name;

    FolderResult<TrashRecord> moved = trash_.moveToTrash(parentFd, name, folder.path, folder.root,
                                                         std::get<ReachedFolder>(reached).expected, ItemType::folder);
    if (const FolderError* e = failureOf(moved))
        return *e;
    pauseRemoval(RemovalOp::trash, RemovalStep::settled);
    // The Trash checked that files/ holds the bound folder. Whatever stands
    // at the old place now is someone else's and keeps the Undo from putting
    // it back over it.
    const std::string token = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    undo_[token] = UndoRecord{folder.path, std::get<TrashRecord>(moved), folder.root};
    return token;
}

FolderResult<std::monostate> BuildCacheFolderOperations::deletePermanently(const protocol::FolderItem& folder)
{
    const RemovalJournal journal(trash_.dataHome());
    const FolderResult<RemovalTurn> turn = journal.turn();
    if (const FolderError* e = failureOf(turn))
        return *e;
    FolderResult<ReachedFolder> reached = checkAndReach(authorization_, folder);
    if (const FolderError* e = failureOf(reached))
        return *e;
    const int parentFd = std::get<ReachedFolder>(reached).parent.get();
    FolderResult<std::monostate> removed = SafeRemoval::removeBound(
        journal, parentFd, folder.path, folder.root, std::get<ReachedFolder>(reached).expected, ItemType::folder);
    if (const FolderError* e = failureOf(removed))
        return *e;
    pauseRemoval(RemovalOp::deletion, RemovalStep::settled);
    return std::monostate{};
}

FolderResult<std::monostate> BuildCacheFolderOperations::restore(const std::string& token)
{
    const auto found = undo_.find(token);
    if (found == undo_.end())
        return FolderError::changed();
    const UndoRecord& record = found->second;
    if (!authorization_.activeRoot(record.root))
        return FolderError::changed();
    // A termination signal waits for the move back and its info file.
    const FolderResult<RemovalTurn> turn = RemovalJournal(trash_.dataHome()).turn();
    if (const FolderError* e = failureOf(turn))
        return *e;
    struct stat st {};
    if (::lstat(record.former.c_str(), &st) == 0 || errno != ENOENT)
        return FolderError::changed();
    FolderResult<UniqueFd> parent = openParent(record.root, record.former);
    if (const FolderError* e = failureOf(parent))
        return *e;
    FolderResult<std::monostate> moved =
        trash_.restore(record.trashed, std::get<UniqueFd>(parent).get(), bn::splitParent(record.former).second);
    if (const FolderError* e = failureOf(moved))
        return *e;
    undo_.erase(found);
    return std::monostate{};
}

}  // namespace bnhost
