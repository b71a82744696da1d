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
#include <system_error>
#include <variant>

#include "base/AtomicFile.h"
#include "base/CappedFile.h"
#include "base/FolderListing.h"
#include "base/Folders.h"
#include "base/MountPoints.h"
#include "base/NoFollow.h"
#include "base/Paths.h"
#include "base/PercentEncoding.h"
#include "host/src/folders/FreedesktopTrash.h"
#include "host/src/folders/RecordProof.h"
#include "host/src/folders/SafeRemoval.h"

namespace bnhost {

namespace {

using bn::fs::UniqueFd;

constexpr std::size_t kMaxSweptBytes = 1024 * 1024;
constexpr int kMaxDepth = 64;
constexpr long kMaxEntries = 5'000'000;
constexpr const char* kUnknownName = "Recovered item";

UniqueFd openParent(const std::string& path) { return bn::fs::openNoLinks(AT_FDCWD, path, O_PATH | O_DIRECTORY); }

// How one record was settled; the reason when it was not.
struct Settled {
    enum class Way { finished, putBack, unsettled, refused };
    Way way = Way::finished;
    std::string reason;
};

Settled finished() { return {}; }
Settled refused(std::string reason) { return {Settled::Way::refused, std::move(reason)}; }
Settled unsettled(std::string reason) { return {Settled::Way::unsettled, std::move(reason)}; }

std::string errorText(int error) { return std::generic_category().message(error); }

constexpr const char* kOutsideGrants = "its folder is outside the granted folders it was made under";

// A Trash move: done when the item reached files/; its reserved info file
// dropped when it never moved. Nothing of the Trash but what the record
// wrote is touched, and nothing outside the Trash at all.
Settled settleTrash(const RemovalRecord& r, const std::string& dataHome, const std::vector<std::string>& roots)
{
    if (!grantOfRecord(r, roots))
        return refused(kOutsideGrants);
    std::variant<RecordedTrash, std::string> opened = openRecordedTrash(r, dataHome);
    if (auto* refusal = std::get_if<std::string>(&opened))
        return refused(std::move(*refusal));
    const RecordedTrash& trash = std::get<RecordedTrash>(opened);
    const InfoOwner owner = infoOwnerOf(trash, r);
    const std::optional<bn::fs::FileIdentity> arrived =
        trash.files.valid() ? bn::fs::identityAt(trash.files.get(), r.trashName) : std::nullopt;
    if (!arrived && trash.files.valid() && errno != ENOENT)
        return unsettled("its Trash entry cannot be examined: " + errorText(errno));
    const bool reviewed = arrived && hasType(*arrived, r.type) && arrived->sameObject(r.item);
    switch (owner) {
    case InfoOwner::none:
        // The item moves only after its info file is there: nothing of this
        // record reached the Trash but, perhaps, the info file's draft.
        if (trash.info.valid() && !r.id.empty())
            ::unlinkat(trash.info.get(), FreedesktopTrash::infoDraftName(r.id).c_str(), 0);
        return finished();
    case InfoOwner::other:
        // An earlier version's move that reached the Trash needs nothing more.
        if (r.id.empty() && reviewed)
            return finished();
        return refused("the info file of its Trash entry was not written by this record");
    case InfoOwner::ours:
        break;
    }
    if (!arrived) {
        // It never moved: the info file would show an empty entry.
        ::unlinkat(trash.info.get(), (r.trashName + ".trashinfo").c_str(), 0);
        return finished();
    }
    if (reviewed)
        return finished();
    return refused("another item than the recorded one stands in the Trash under its name");
}

// A deletion: finished when the staged item is the reviewed one (put back
// when it cannot be removed); anything else is refused.
Settled settleDeletion(const RemovalRecord& r, const std::vector<std::string>& roots)
{
    const std::optional<std::string> root = grantOfRecord(r, roots);
    if (!root)
        return refused(kOutsideGrants);
    if (!stagedNameIsOwn(r))
        return refused("its staged name is not one this record made");
    // From the grant down, without following links.
    const UniqueFd rootFd = openParent(*root);
    const std::string below(bn::relativeInside(r.parent, *root).value_or(""));
    const UniqueFd parent =
        rootFd.valid() ? bn::fs::openNoLinks(rootFd.get(), below, O_PATH | O_DIRECTORY) : UniqueFd();
    if (!parent.valid()) {
        if (errno == ENOENT)
            return finished();  // the folder is gone, and the item with it
        if (errno == ELOOP || errno == ENOTDIR)
            return refused("its folder is reached through a symbolic link");
        return unsettled("its folder cannot be opened: " + errorText(errno));
    }
    const std::optional<bn::fs::FileIdentity> staged = bn::fs::identityAt(parent.get(), r.staged);
    if (!staged) {
        if (errno == ENOENT)
            return finished();
        return unsettled("its staged item cannot be examined: " + errorText(errno));
    }
    if (!hasType(*staged, r.type) || !staged->sameObject(r.item))
        return refused("the item under its staged name is not the one it recorded");
    if (succeeded(SafeRemoval::removeStaged(parent.get(), r.staged, *staged, r.type)))
        return finished();
    if (putBackVisibly(parent.get(), r.staged, parent.get(), r.name))
        return {Settled::Way::putBack, {}};
    return unsettled("its staged item could not be removed nor put back");
}

// Where the record's item is now, by the names the record knows.
std::string whereIs(const RemovalRecord& r)
{
    std::vector<std::string> places;
    if (r.kind == RemovalRecord::Kind::deletion) {
        places.push_back(bn::joinPath(r.parent, r.staged));
    } else if (!r.trashDir.empty() && r.trashDir.front() == '/') {
        places.push_back(bn::joinPath(bn::joinPath(r.trashDir, "files"), r.trashName));
    }
    places.push_back(bn::joinPath(r.parent, r.name));
    struct stat st {};
    for (const std::string& place : places)
        if (::lstat(place.c_str(), &st) == 0)
            return place;
    return std::string();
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
// following links, not leaving the root's mount and not deeper than
// kMaxDepth. False when the walk was stopped or cut short.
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
        // Deeper folders are not searched, now or at a later start.
        if (frame.depth + 1 > kMaxDepth)
            continue;
        Frame next{std::move(child), bn::joinPath(frame.path, name), frame.depth + 1, {}};
        if (bn::fs::listFolder(next.fd.get(), next.entries) == 0)
            stack.push_back(std::move(next));
    }
    return true;
}

// Staged by a removal of this version: its record (in the journal, or set
// aside) says what becomes of it.
bool isRecorded(const RemovalJournal& journal, const std::string& folder, const std::string& hidden)
{
    const auto named = [&](const RemovalRecord& r) {
        return r.kind == RemovalRecord::Kind::deletion && r.parent == folder && r.staged == hidden;
    };
    const RemovalJournal::Pending pending = journal.pending();
    if (std::any_of(pending.records.begin(), pending.records.end(), [&](const auto& p) { return named(p.second); }))
        return true;
    const std::vector<RemovalRecord> setAside = journal.setAsideRecords();
    return std::any_of(setAside.begin(), setAside.end(), named);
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

RecoveryReport recoverRemovals(const RemovalJournal& journal, const std::vector<std::string>& activeRoots)
{
    RecoveryReport report;
    // Nothing to settle is the common case: no turn (nor folder) is made for it.
    if (journal.empty())
        return report;
    const FolderResult<RemovalTurn> turn = journal.turn();
    if (failureOf(turn))
        return report;
    const RemovalJournal::Pending pending = journal.pending();
    for (const auto& [key, reason] : pending.unreadable) {
        const std::optional<std::string> kept = journal.setAside(key);
        report.setAside += kept ? 1 : 0;
        const std::string file = kept.value_or(bn::joinPath(journal.folder(), key));
        report.problems.push_back({RecoveryProblem::Kind::unreadable, file, std::string(), std::string(), reason});
    }
    for (const auto& [key, record] : pending.records) {
        const Settled settled = record.kind == RemovalRecord::Kind::trash
                                    ? settleTrash(record, journal.dataHome(), activeRoots)
                                    : settleDeletion(record, activeRoots);
        switch (settled.way) {
        case Settled::Way::finished:
        case Settled::Way::putBack:
            ++(settled.way == Settled::Way::finished ? report.finished : report.putBack);
            journal.finish(key);
            continue;
        case Settled::Way::unsettled:
            ++report.unresolved;
            report.problems.push_back({RecoveryProblem::Kind::unsettled, bn::joinPath(journal.folder(), key),
                                       record.name, whereIs(record), settled.reason});
            continue;
        case Settled::Way::refused: {
            const std::optional<std::string> kept = journal.setAside(key);
            report.setAside += kept ? 1 : 0;
            report.problems.push_back({RecoveryProblem::Kind::refused,
                                       kept.value_or(bn::joinPath(journal.folder(), key)), record.name, whereIs(record),
                                       settled.reason});
            continue;
        }
        }
    }
    journal.dropUnfinishedWrites();
    return report;
}

RecoveryReport recoverSetAside(const RemovalJournal& journal, const std::vector<std::string>& roots,
                               const std::function<bool()>& stopped)
{
    RecoveryReport report;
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
            const UniqueFd parent = openParent(folder);
            if (isRecorded(journal, folder, hidden) || !parent.valid() || !bn::fs::identityAt(parent.get(), hidden))
                continue;
            const std::optional<std::string> name = nameFromOrphanInfo(journal.dataHome(), parent.get(), folder);
            if (putBackVisibly(parent.get(), hidden, parent.get(), name.value_or(kUnknownName)))
                ++report.putBack;
            else
                ++report.unresolved;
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
    return report;
}

}  // namespace bnhost
