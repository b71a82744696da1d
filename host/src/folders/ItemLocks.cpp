#include "host/src/folders/ItemLocks.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <tuple>

#include "base/FileIdentity.h"
#include "base/NoFollow.h"
#include "host/src/folders/OwnRemoval.h"

namespace bnhost {

namespace {

using bn::fs::UniqueFd;

// Another copy holds an item for one removal; a folder of many files may
// take a while to delete.

struct OpenedItem {
    std::string path;
    UniqueFd fd;
    bn::fs::FileIdentity identity;
};

bool before(const OpenedItem& a, const OpenedItem& b)
{
    return std::tie(a.identity.dev, a.identity.ino) < std::tie(b.identity.dev, b.identity.ino);
}

bool sameItem(const OpenedItem& a, const OpenedItem& b)
{
    return a.identity.dev == b.identity.dev && a.identity.ino == b.identity.ino;
}

// The item at `path`, opened for its lock; nullopt for one this process may
// not read.
FolderResult<std::optional<OpenedItem>> openItem(const std::string& path)
{
    if (path.empty() || path.front() != '/')
        return FolderError::changed();
    UniqueFd fd = bn::fs::openNoLinks(AT_FDCWD, path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (!fd.valid()) {
        if (errno == EACCES || errno == EPERM)
            return std::optional<OpenedItem>();
        if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR)
            return FolderError::changed();
        return FolderError::fromErrno(errno);
    }
    const std::optional<bn::fs::FileIdentity> identity = bn::fs::identityAt(fd.get(), "");
    if (!identity)
        return FolderError::fromErrno(errno);
    return std::optional<OpenedItem>(OpenedItem{path, std::move(fd), *identity});
}

// Whether a file system refuses the lock itself: an NFS mount takes an
// exclusive lock only on a descriptor open for writing, and some file
// systems keep no locks at all.
bool lockUnsupported(int error) { return error == EBADF || error == ENOLCK || error == EOPNOTSUPP || error == EINVAL; }

// True once locked; false where the file system keeps no such lock.
FolderResult<bool> lockOne(int fd, const std::function<bool()>& stopped)
{
    const int error = OwnRemoval::waitForLock(fd, stopped);
    if (error == 0)
        return true;
    if (lockUnsupported(error))
        return false;
    if (error == EWOULDBLOCK)
        return FolderError::unavailable();
    return FolderError::fromErrno(error);
}

// The path names the locked item still: not removed, moved or replaced by
// another copy while this one waited.
bool stillAt(const OpenedItem& item)
{
    const std::optional<bn::fs::FileIdentity> now = bn::fs::identityAt(AT_FDCWD, item.path);
    return now && now->sameObject(item.identity);
}

}  // namespace

FolderResult<ItemLocks> ItemLocks::take(const std::vector<std::string>& paths, const std::function<bool()>& stopped)
{
    std::vector<OpenedItem> items;
    for (const std::string& path : paths) {
        FolderResult<std::optional<OpenedItem>> opened = openItem(path);
        if (const FolderError* e = failureOf(opened))
            return *e;
        if (std::optional<OpenedItem>& item = std::get<0>(opened))
            items.push_back(std::move(*item));
    }
    std::sort(items.begin(), items.end(), before);
    // Two descriptions of one file would wait for each other.
    items.erase(std::unique(items.begin(), items.end(), sameItem), items.end());
    ItemLocks locks;
    for (OpenedItem& item : items) {
        FolderResult<bool> locked = lockOne(item.fd.get(), stopped);
        if (const FolderError* e = failureOf(locked))
            return *e;
        if (std::get<bool>(locked))
            locks.held_.push_back(std::move(item.fd));
    }
    for (const OpenedItem& item : items)
        if (!stillAt(item))
            return FolderError::changed();
    return locks;
}

}  // namespace bnhost
