#include "app/features/build_caches/data/FolderMeasure.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "app/features/build_caches/data/PosixFolder.h"
#include "app/features/build_caches/domain/FolderErrors.h"
#include "app/features/build_caches/domain/FolderFingerprint.h"
#include "base/Fd.h"
#include "base/FileIdentity.h"
#include "base/FolderListing.h"
#include "base/NoFollow.h"
#include "base/Paths.h"
#include "base/ResolvedPath.h"

namespace bn {

namespace {

const char* typeName(mode_t mode)
{
    if (S_ISREG(mode))
        return "file";
    if (S_ISDIR(mode))
        return "directory";
    if (S_ISSOCK(mode))
        return "unixDomainSock";
    if (S_ISFIFO(mode))
        return "pipe";
    return "notFound";  // devices and anything else the type query does not name
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::int64_t>::max() : sum;
}

// The stored target of the link `name` in `dirFd`; false when it cannot be read.
bool readLinkTarget(int dirFd, const char* name, std::string& target)
{
    target.resize(256);
    for (;;) {
        const ssize_t n = ::readlinkat(dirFd, name, target.data(), target.size());
        if (n < 0)
            return false;
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            return true;
        }
        if (target.size() >= (1u << 20))
            return false;
        target.resize(target.size() * 2);
    }
}

struct Walk {
    const FolderCheck& check;
    const FolderActivity& activity;
    std::string pathBuffer;  // absolute path of the folder being listed, then "/" + entry
    std::string linkTarget;
    long entryLimit = kMeasureEntryLimit;
    long entries = 0;
    std::int64_t files = 0;
    std::int64_t bytes = 0;
    std::uint32_t signature = 0;
    bool complete = true;
    bool stopped = false;

    // Lists one folder (`relative` is "" for the measured folder itself) and
    // appends its sub-folders to `pending`.
    void listFolder(int folderFd, const std::string& relative, std::size_t basePathLen,
                    std::vector<std::string>& pending)
    {
        const bn::fs::UniqueFd owned(folderFd);
        const int fd = owned.get();
        Utf16Fnv1a prefix;
        pathBuffer.resize(basePathLen);
        if (!relative.empty()) {
            prefix.addUtf8(relative);
            prefix.addUnit('/');
            pathBuffer += '/';
            pathBuffer += relative;
        }
        pathBuffer += '/';
        const std::size_t folderLen = pathBuffer.size();

        std::string name;
        const int error = bn::fs::visitFolder(fd, [&](std::string_view entryName, unsigned char) {
            if (check)
                check();
            name.assign(entryName);
            if (activity) {
                pathBuffer.resize(folderLen);
                pathBuffer += name;
                activity(pathBuffer);
            }
            if (++entries > entryLimit) {
                complete = false;
                stopped = true;
                return false;
            }
            recordEntry(fd, name.c_str(), name.size(), prefix, relative, pending);
            return true;
        });
        if (error != 0)
            complete = false;
    }

    void recordEntry(int fd, const char* name, std::size_t nameLen, Utf16Fnv1a hash, const std::string& relative,
                     std::vector<std::string>& pending)
    {
        hash.addUtf8(std::string_view(name, nameLen));
        struct stat st {};
        if (!posix::statAt(fd, name, st)) {
            // Gone between listing and status: recorded as "notFound" with zeros
            // (the same in the scan and the review).
            if (errno != ENOENT)
                complete = false;
            hash.addUtf8("|notFound|0|0|0");
            signature += hash.value();
            return;
        }
        if (S_ISLNK(st.st_mode)) {
            if (!readLinkTarget(fd, name, linkTarget)) {
                linkTarget.clear();
                complete = false;
            }
            hash.addUtf8("|link|");
            hash.addUtf8(linkTarget);
            files = saturatingAdd(files, 1);
            signature += hash.value();
            return;
        }
        hash.addUnit('|');
        hash.addUtf8(typeName(st.st_mode));
        hash.addUnit('|');
        hash.addNumber(st.st_size);
        hash.addUnit('|');
        hash.addNumber(posix::micros(st.st_mtim));
        hash.addUnit('|');
        hash.addNumber(posix::micros(st.st_ctim));
        signature += hash.value();
        if (S_ISDIR(st.st_mode)) {
            std::string child;
            child.reserve(relative.size() + 1 + nameLen);
            if (!relative.empty()) {
                child += relative;
                child += '/';
            }
            child.append(name, nameLen);
            pending.push_back(std::move(child));
        } else if (S_ISREG(st.st_mode)) {
            bytes = saturatingAdd(bytes, st.st_size);
            files = saturatingAdd(files, 1);
        }
    }
};

// The folders of a measuring walk whose sub-folders are still to be listed,
// each holding a descriptor, so a sub-folder opens by its one name below its
// parent instead of by its whole path from the top (which costs the depth
// at every folder of a deep tree). A folder's descriptor closes once its
// last sub-folder is open; when too many are open at once (a deep tree with
// side branches), a folder holds none and its sub-folders open below the
// nearest one that does.
class OpenFolders {
public:
    struct Node {
        std::shared_ptr<Node> parent;
        std::string relative;  // "" for the measured folder
        fs::UniqueFd fd;
        std::size_t waiting = 0;  // sub-folders not opened yet
    };

    // A folder just opened (as `fd`, still owned by the caller).
    std::shared_ptr<Node> enter(std::shared_ptr<Node> parent, const std::string& relative, int fd)
    {
        auto node = std::make_shared<Node>();
        node->parent = std::move(parent);
        node->relative = relative;
        if (held_ < kMaxHeld) {
            node->fd = fs::UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
            if (node->fd.valid())
                ++held_;
        }
        return node;
    }

    // The folder was listed with `count` sub-folders.
    void expect(Node& node, std::size_t count)
    {
        node.waiting = count;
        if (count == 0)
            release(node);
    }

    fs::UniqueFd openChild(const Node& parent, const std::string& relative) const
    {
        const Node* base = &parent;
        while (base && !base->fd.valid())
            base = base->parent.get();
        if (!base)
            return {};
        const std::size_t skip = base->relative.empty() ? 0 : base->relative.size() + 1;
        return fs::openFolderBelow(base->fd.get(), relative.substr(skip));
    }

    void childTaken(Node& parent)
    {
        if (parent.waiting > 0 && --parent.waiting == 0)
            release(parent);
    }

private:
    static constexpr int kMaxHeld = 256;

    void release(Node& node)
    {
        if (!node.fd.valid())
            return;
        node.fd = fs::UniqueFd();
        --held_;
    }

    int held_ = 0;
};

struct Pending {
    std::string relative;                       // below the measured folder
    std::shared_ptr<OpenFolders::Node> parent;  // null for the measured folder
};

// The measured folder's identity, for binding a removal to it.
std::optional<protocol::ItemIdentity> identityOf(int folderFd)
{
    const std::optional<fs::FileIdentity> id = fs::identityAt(folderFd, "");
    if (!id)
        return std::nullopt;
    protocol::ItemIdentity identity{static_cast<std::uint64_t>(id->dev), static_cast<std::uint64_t>(id->ino),
                                    std::nullopt, 0};
    if (id->birth) {
        identity.birthSeconds = id->birth->seconds;
        identity.birthNanoseconds = id->birth->nanoseconds;
    }
    return identity;
}

}  // namespace

GeneratedFolder measureFolder(const std::string& root, const std::string& path, const std::string& project,
                              const std::string& kind, const FolderCheck& check, const FolderActivity& activity,
                              long entryLimit)
{
    const auto normalized = normalizeAbsolutePath(path);
    if (!normalized || !isStrictlyInside(*normalized, root))
        throw FolderFileSystemError(folder_error_text::directoryChanged);
    fs::UniqueFd top = fs::openFolderNoLinks(*normalized);
    struct stat topStat {};
    if (!top.valid() || ::fstat(top.get(), &topStat) != 0 || !S_ISDIR(topStat.st_mode))
        throw FolderFileSystemError(folder_error_text::directoryChanged);

    Walk walk{check, activity};
    walk.entryLimit = entryLimit;
    walk.pathBuffer.reserve(normalized->size() + 256);
    walk.pathBuffer = *normalized;
    OpenFolders open;
    std::vector<Pending> pending;
    pending.push_back(Pending{std::string(), nullptr});
    std::vector<std::string> children;
    while (!pending.empty() && !walk.stopped) {
        if (check)
            check();
        Pending next = std::move(pending.back());
        pending.pop_back();
        fs::UniqueFd folder = next.parent ? open.openChild(*next.parent, next.relative)
                                          : fs::UniqueFd(::openat(top.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (next.parent)
            open.childTaken(*next.parent);
        if (!folder.valid()) {
            // Replaced by a link, moved away or unreadable: not entered.
            walk.complete = false;
            continue;
        }
        auto node = open.enter(std::move(next.parent), next.relative, folder.get());
        children.clear();
        walk.listFolder(folder.release(), next.relative, normalized->size(), children);
        open.expect(*node, children.size());
        for (auto& child : children)
            pending.push_back(Pending{std::move(child), node});
    }

    // The folder must still be the one we walked, reached without links.
    fs::UniqueFd again = fs::openFolderNoLinks(*normalized);
    struct stat againStat {};
    if (!again.valid() || ::fstat(again.get(), &againStat) != 0 || againStat.st_dev != topStat.st_dev
        || againStat.st_ino != topStat.st_ino)
        throw FolderFileSystemError(folder_error_text::changedDuringMeasurement);

    GeneratedFolder folder;
    folder.root = root;
    folder.path = *normalized;
    folder.project = project;
    folder.kind = kind;
    folder.bytes = walk.bytes;
    folder.files = walk.files;
    folder.complete = walk.complete;
    folder.stamp = folderStamp(walk.signature, walk.files, walk.bytes, posix::micros(againStat.st_mtim));
    folder.identity = identityOf(again.get());
    return folder;
}

}  // namespace bn
