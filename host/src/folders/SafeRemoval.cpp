#include "host/src/folders/SafeRemoval.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "base/FolderListing.h"
#include "base/Paths.h"
#include "host/src/folders/RemovalPause.h"

namespace bnhost {

namespace {

using bn::fs::UniqueFd;

// One open folder of the walk, listed once when opened; `name` is its entry
// in the folder above, `next` the first entry not yet removed.
struct Frame {
    UniqueFd fd;
    std::string name;
    std::vector<bn::fs::FolderEntry> entries;
    std::size_t next = 0;
};

FolderError lastError() { return FolderError::fromErrno(errno); }

// Opens the sub-folder `name` of `parentFd` without following a link and
// checks that it lies on `mount`.
FolderResult<Frame> openFrame(int parentFd, const std::string& name, const bn::fs::FileIdentity& mount,
                              const bn::fs::FileIdentity* expected)
{
    UniqueFd fd(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid())
        return lastError();
    const std::optional<bn::fs::FileIdentity> id = bn::fs::identityAt(fd.get(), "");
    if (!id)
        return lastError();
    if (expected && !id->sameObject(*expected))
        return FolderError::changed();
    if (!id->sameMount(mount))
        return FolderError::unavailable();
    Frame frame{std::move(fd), name, {}, 0};
    if (const int error = bn::fs::listFolder(frame.fd.get(), frame.entries); error != 0)
        return FolderError::fromErrno(error);
    return frame;
}

}  // namespace

FolderResult<std::monostate> SafeRemoval::removeTree(int parentFd, const std::string& name,
                                                     const bn::fs::FileIdentity& expected)
{
    const std::optional<bn::fs::FileIdentity> parent = bn::fs::identityAt(parentFd, "");
    if (!parent)
        return lastError();
    if (!parent->sameMount(expected))
        return FolderError::unavailable();

    std::vector<Frame> stack;
    {
        FolderResult<Frame> top = openFrame(parentFd, name, *parent, &expected);
        if (const FolderError* e = failureOf(top))
            return *e;
        stack.push_back(std::move(std::get<Frame>(top)));
    }
    // An explicit stack keeps deep trees off the call stack.
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const int fd = frame.fd.get();
        if (frame.next == frame.entries.size()) {
            const std::string done = frame.name;
            stack.pop_back();
            const int above = stack.empty() ? parentFd : stack.back().fd.get();
            if (::unlinkat(above, done.c_str(), AT_REMOVEDIR) != 0)
                return lastError();
            continue;
        }
        const bn::fs::FolderEntry& entry = frame.entries[frame.next++];
        const std::string child = entry.name;
        bool isDir = entry.type == DT_DIR;
        if (entry.type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(fd, child.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                return lastError();
            isDir = S_ISDIR(st.st_mode);
        }
        if (!isDir) {
            // Links, files and everything else: the entry itself goes.
            if (::unlinkat(fd, child.c_str(), 0) != 0)
                return lastError();
            pauseRemoval(RemovalOp::deletion, RemovalStep::removing);
            continue;
        }
        FolderResult<Frame> next = openFrame(fd, child, *parent, nullptr);
        if (const FolderError* e = failureOf(next)) {
            // Swapped for a link or a file since the listing: remove the entry itself.
            if (e->kind == FolderError::Kind::system && (e->error == ELOOP || e->error == ENOTDIR)) {
                if (::unlinkat(fd, child.c_str(), 0) != 0)
                    return lastError();
                continue;
            }
            return *e;
        }
        stack.push_back(std::move(std::get<Frame>(next)));
    }
    return std::monostate{};
}

FolderResult<std::monostate> SafeRemoval::removeStaged(int parentFd, const std::string& staged,
                                                       const bn::fs::FileIdentity& identity, ItemType type)
{
    if (type == ItemType::file) {
        if (::unlinkat(parentFd, staged.c_str(), 0) != 0)
            return lastError();
        return std::monostate{};
    }
    return removeTree(parentFd, staged, identity);
}

FolderResult<std::monostate> SafeRemoval::removeBound(const RemovalJournal& journal, int parentFd,
                                                      const std::string& path, const std::string& root,
                                                      const bn::fs::FileIdentity& expected, ItemType type)
{
    const auto [parentPath, name] = bn::splitParent(path);
    RemovalRecord record{RemovalRecord::Kind::deletion, freshRemovalId(), root, parentPath, name, type, expected};
    record.staged = stagingNameFor(record.id);
    // The journal knows the staging name before the item is renamed to it.
    FolderResult<std::string> begun = journal.begin(record);
    std::string key;
    if (const FolderError* e = failureOf(begun)) {
        // A full disk is when deletions matter most, and the record cannot
        // be written: the deletion goes on without it, and the next start
        // searches the granted folders for a staged item a kill may leave.
        if (e->kind != FolderError::Kind::system || (e->error != ENOSPC && e->error != EDQUOT))
            return *e;
        journal.forgetSearches();
    } else {
        key = std::get<std::string>(begun);
        pauseRemoval(RemovalOp::deletion, RemovalStep::recorded);
    }
    // Kept only while something may stand under the staging name.
    const auto settle = [&](const FolderError* error) -> FolderResult<std::monostate> {
        if (bn::fs::identityAt(parentFd, record.staged)) {
            if (error)
                return FolderError::leftAt(bn::joinPath(parentPath, record.staged), error->error);
            return FolderError::unavailable();
        }
        if (!key.empty())
            journal.finish(key);
        if (error)
            return *error;
        return std::monostate{};
    };

    FolderResult<SetAsideItem> taken = SetAsideItem::take(parentFd, parentPath, name, expected, type, record.staged);
    if (const FolderError* e = failureOf(taken))
        return settle(e);
    SetAsideItem& aside = std::get<SetAsideItem>(taken);
    pauseRemoval(RemovalOp::deletion, RemovalStep::staged);
    FolderResult<std::monostate> removed = removeStaged(parentFd, record.staged, aside.identity(), type);
    if (succeeded(removed)) {
        aside.release();
        pauseRemoval(RemovalOp::deletion, RemovalStep::removed);
        return settle(nullptr);
    }
    // Stopped half-way: what is left goes back under its name, or beside it.
    const FolderError error = *failureOf(removed);
    const std::optional<std::string> at = aside.putBack();
    if (at && *at != name) {
        if (!key.empty())
            journal.finish(key);
        return FolderError::leftAt(bn::joinPath(parentPath, *at), error.error);
    }
    return settle(&error);
}

}  // namespace bnhost
