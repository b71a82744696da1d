#include "host/src/folders/RemovalRecovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <set>

#include "base/AtomicFile.h"
#include "base/CappedFile.h"
#include "base/FolderListing.h"
#include "base/Folders.h"
#include "base/MountPoints.h"
#include "base/NoFollow.h"
#include "base/Paths.h"
#include "base/PercentEncoding.h"
#include "host/src/folders/FreedesktopTrash.h"
#include "host/src/folders/SafeRemoval.h"

namespace bnhost {

namespace {

using bn::fs::UniqueFd;

constexpr std::size_t kMaxSweptBytes = 1024 * 1024;
constexpr int kMaxDepth = 64;
constexpr long kMaxEntries = 5'000'000;
constexpr const char* kUnknownName = "Recovered item";

UniqueFd openParent(const std::string& path) { return bn::fs::openNoLinks(AT_FDCWD, path, O_PATH | O_DIRECTORY); }

// A Trash move: done when the item reached files/; rolled back otherwise.
void settleTrash(const RemovalRecord& r, RecoveryCount& count)
{
    UniqueFd trash(::open(r.trashDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    UniqueFd files(trash.valid() ? ::openat(trash.get(), "files", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1);
    UniqueFd info(trash.valid() ? ::openat(trash.get(), "info", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1);
    const std::string infoName = r.trashName + ".trashinfo";
    const std::optional<bn::fs::FileIdentity> arrived =
        files.valid() ? bn::fs::identityAt(files.get(), r.trashName) : std::nullopt;
    if (!arrived) {
        // It never moved: the reserved info file would show an empty entry.
        if (info.valid())
            ::unlinkat(info.get(), infoName.c_str(), 0);
        ++count.finished;
        return;
    }
    if (hasType(*arrived, r.type) && arrived->sameObject(r.item)) {
        ++count.finished;
        return;
    }
    // Not the reviewed item: back to its place when that is free; else it
    // stays in the Trash with its info file.
    const UniqueFd parent = openParent(r.parent);
    if (parent.valid()
        && ::renameat2(files.get(), r.trashName.c_str(), parent.get(), r.name.c_str(), RENAME_NOREPLACE) == 0) {
        if (info.valid())
            ::unlinkat(info.get(), infoName.c_str(), 0);
        ++count.putBack;
        return;
    }
    ++count.finished;
}

// A deletion: finished when the staged item is the reviewed one, else put back.
bool settleDeletion(const RemovalRecord& r, RecoveryCount& count)
{
    const UniqueFd parent = openParent(r.parent);
    if (!parent.valid()) {
        if (errno == ENOENT) {
            ++count.finished;  // the folder is gone, and the item with it
            return true;
        }
        ++count.unresolved;
        return false;
    }
    const std::optional<bn::fs::FileIdentity> staged = bn::fs::identityAt(parent.get(), r.staged);
    if (!staged) {
        ++count.finished;
        return true;
    }
    if (hasType(*staged, r.type) && staged->sameObject(r.item)
        && succeeded(SafeRemoval::removeStaged(parent.get(), r.staged, *staged, r.type))) {
        ++count.finished;
        return true;
    }
    if (putBackVisibly(parent.get(), r.staged, parent.get(), r.name)) {
        ++count.putBack;
        return true;
    }
    ++count.unresolved;
    return false;
}

// A Trash folder an older version may have reserved an item's info file in.
struct TrashPlace {
    std::string dir;
    std::string top;  // paths in its info files are relative to this folder; "" for full paths
};

std::vector<TrashPlace> trashesFor(const std::string& dataHome, int parentFd, const std::string& parentPath)
{
    std::vector<TrashPlace> found;
    if (!dataHome.empty() && dataHome.front() == '/')
        found.push_back({dataHome + "/Trash", std::string()});
    const std::optional<bn::fs::FileIdentity> parent = bn::fs::identityAt(parentFd, "");
    if (!parent)
        return found;
    if (const std::optional<std::string> top = bn::fs::mountPointOf(*parent, parentPath)) {
        const std::string prefix = *top == "/" ? std::string() : *top;
        const std::string uid = std::to_string(::geteuid());
        found.push_back({prefix + "/.Trash/" + uid, *top});
        found.push_back({prefix + "/.Trash-" + uid, *top});
    }
    return found;
}

// The Path= text of `itemPath` in the info files of `place`.
std::string infoPathText(const TrashPlace& place, const std::string& itemPath)
{
    const std::optional<std::string_view> relative =
        place.top.empty() ? std::nullopt : bn::relativeInside(itemPath, place.top);
    return bn::percentEncodePath(relative ? *relative : itemPath);
}

// The older versions reserved the info file after setting the item aside:
// an info file whose item never arrived, naming an entry of this folder,
// still tells the item's name. Answers the name and removes that info file.
std::optional<std::string> nameFromOrphanInfo(const std::string& dataHome, int parentFd, const std::string& parentPath)
{
    for (const TrashPlace& place : trashesFor(dataHome, parentFd, parentPath)) {
        UniqueFd trash(::open(place.dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!trash.valid())
            continue;
        UniqueFd info(::openat(trash.get(), "info", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        UniqueFd files(::openat(trash.get(), "files", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!info.valid() || !files.valid())
            continue;
        std::vector<std::string> names;
        const int error = bn::fs::visitFolder(info.get(), [&](std::string_view entry, unsigned char) {
            const std::string infoName(entry);
            if (!infoName.ends_with(".trashinfo"))
                return true;
            const std::string name = infoName.substr(0, infoName.size() - 10);
            if (name.empty() || bn::fs::identityAt(files.get(), name))
                return true;
            const std::optional<std::string> path = FreedesktopTrash::infoPath(info.get(), infoName);
            if (path && *path == infoPathText(place, bn::joinPath(parentPath, name)))
                names.push_back(name);
            return true;
        });
        if (error != 0)
            continue;
        // Two such files for one folder: which is which cannot be told.
        if (names.size() == 1) {
            ::unlinkat(info.get(), (names.front() + ".trashinfo").c_str(), 0);
            return names.front();
        }
    }
    return std::nullopt;
}

// Every set-aside entry below `root` (folder path, entry name), not
// following links and not leaving the root's mount. False when the walk was
// stopped or cut short.
bool findSetAside(const std::string& root, const std::function<bool()>& stopped,
                  std::vector<std::pair<std::string, std::string>>& found)
{
    UniqueFd rootFd = bn::fs::openFolderNoLinks(root);
    if (!rootFd.valid())
        return errno == ENOENT;
    const std::optional<bn::fs::FileIdentity> rootId = bn::fs::identityAt(rootFd.get(), "");
    if (!rootId)
        return false;
    // Each folder is listed once when it is entered.
    struct Frame {
        UniqueFd fd;
        std::string path;
        int depth;
        std::vector<bn::fs::FolderEntry> entries;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{std::move(rootFd), root, 0, {}});
    if (bn::fs::listFolder(stack.back().fd.get(), stack.back().entries) != 0)
        return false;
    long seen = 0;
    bool whole = true;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.entries.size()) {
            stack.pop_back();
            continue;
        }
        if (++seen > kMaxEntries || (seen % 4096 == 0 && stopped && stopped()))
            return false;
        const bn::fs::FolderEntry entry = std::move(frame.entries[frame.next++]);
        const std::string& name = entry.name;
        if (isStagingName(name)) {
            found.emplace_back(frame.path, name);
            continue;
        }
        if (entry.type != DT_DIR && entry.type != DT_UNKNOWN)
            continue;
        const int fd = frame.fd.get();
        UniqueFd child(::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!child.valid())
            continue;
        const std::optional<bn::fs::FileIdentity> id = bn::fs::identityAt(child.get(), "");
        if (!id || !id->sameMount(*rootId))
            continue;
        if (frame.depth + 1 > kMaxDepth) {
            whole = false;
            continue;
        }
        Frame next{std::move(child), bn::joinPath(frame.path, name), frame.depth + 1, {}};
        if (bn::fs::listFolder(next.fd.get(), next.entries) == 0)
            stack.push_back(std::move(next));
    }
    return whole;
}

std::set<std::string> sweptRoots(const std::string& file)
{
    std::set<std::string> roots;
    const std::optional<std::string> text = bn::fs::readCappedFile(file, kMaxSweptBytes);
    if (!text)
        return roots;
    std::size_t at = 0;
    while (at < text->size()) {
        std::size_t end = text->find('\n', at);
        if (end == std::string::npos)
            end = text->size();
        if (end > at)
            roots.insert(text->substr(at, end - at));
        at = end + 1;
    }
    return roots;
}

}  // namespace

RecoveryCount recoverRemovals(const RemovalJournal& journal)
{
    RecoveryCount count;
    // Nothing to settle is the common case: no turn (nor folder) is made for it.
    if (journal.empty())
        return count;
    const FolderResult<RemovalTurn> turn = journal.turn();
    if (failureOf(turn))
        return count;
    for (const auto& [key, record] : journal.pending()) {
        bool settled = true;
        if (record.kind == RemovalRecord::Kind::trash)
            settleTrash(record, count);
        else
            settled = settleDeletion(record, count);
        if (settled)
            journal.finish(key);
    }
    journal.dropUnfinishedWrites();
    return count;
}

RecoveryCount recoverSetAside(const RemovalJournal& journal, const std::vector<std::string>& roots,
                              const std::function<bool()>& stopped)
{
    RecoveryCount count;
    const std::string listFile = journal.searchedList();
    std::set<std::string> swept = sweptRoots(listFile);
    bool grew = false;
    for (const std::string& root : roots) {
        if (swept.count(root) || root.find('\n') != std::string::npos || (stopped && stopped()))
            continue;
        std::vector<std::pair<std::string, std::string>> found;
        const bool whole = findSetAside(root, stopped, found);
        for (const auto& [folder, hidden] : found) {
            const FolderResult<RemovalTurn> turn = journal.turn(stopped);
            if (failureOf(turn))
                break;
            // Staged by a removal of this version: the journal settles it.
            const auto pending = journal.pending();
            const bool journaled = std::any_of(pending.begin(), pending.end(), [&](const auto& p) {
                return p.second.kind == RemovalRecord::Kind::deletion && p.second.parent == folder
                       && p.second.staged == hidden;
            });
            const UniqueFd parent = openParent(folder);
            if (journaled || !parent.valid() || !bn::fs::identityAt(parent.get(), hidden))
                continue;
            const std::optional<std::string> name = nameFromOrphanInfo(journal.dataHome(), parent.get(), folder);
            if (putBackVisibly(parent.get(), hidden, parent.get(), name.value_or(kUnknownName)))
                ++count.putBack;
            else
                ++count.unresolved;
        }
        if (whole) {
            swept.insert(root);
            grew = true;
        }
    }
    if (grew && bn::fs::makeFolders(journal.folder(), 0700)) {
        std::string text;
        for (const std::string& root : swept)
            text += root + "\n";
        bn::fs::writeFileAtomically(listFile, text);
    }
    return count;
}

}  // namespace bnhost
