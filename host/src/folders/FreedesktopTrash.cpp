#include "host/src/folders/FreedesktopTrash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "base/CappedFile.h"
#include "base/Folders.h"
#include "base/Paths.h"
#include "base/PercentEncoding.h"
#include "base/Utf8.h"
#include "host/src/folders/RemovalJournal.h"
#include "host/src/folders/RemovalPause.h"

namespace bnhost {

namespace {

using bn::fs::UniqueFd;

// Longest NAME such that "NAME.trashinfo" still fits a 255-byte file name.
constexpr std::size_t kMaxTrashName = 255 - 10;
constexpr int kMaxNameAttempts = 10000;
constexpr off_t kMaxInfoBytes = 64 * 1024;

FolderError lastError() { return FolderError::fromErrno(errno); }

// Opens (creating it 0700 when missing) a folder `name` inside `parentFd`
// that must be a real folder owned by us; a link or a folder of another user
// is refused.
FolderResult<UniqueFd> ownFolder(int parentFd, const std::string& name)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        UniqueFd fd(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.valid()) {
            const std::optional<bn::fs::FileIdentity> id = bn::fs::identityAt(fd.get(), "");
            if (!id)
                return lastError();
            if (!S_ISDIR(id->mode) || id->uid != ::geteuid())
                return FolderError::unavailable();
            return fd;
        }
        if (errno == ELOOP || errno == ENOTDIR)
            return FolderError::unavailable();
        if (errno != ENOENT)
            return lastError();
        if (::mkdirat(parentFd, name.c_str(), 0700) != 0 && errno != EEXIST)
            return lastError();
    }
    return FolderError::unavailable();
}

struct TrashTarget {
    std::string dir;
    UniqueFd dirFd;
    std::string infoPathText;  // the Path= value, already encoded
};

// The home trash when the item lies on the data home's mount.
FolderResult<std::optional<TrashTarget>> homeTrash(const std::string& dataHome, const bn::fs::FileIdentity& item,
                                                   const std::string& originalPath)
{
    if (dataHome.empty() || dataHome.front() != '/')
        return std::optional<TrashTarget>();
    UniqueFd home(::open(dataHome.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!home.valid() && errno == ENOENT && bn::fs::makeFolders(dataHome, 0700))
        home = UniqueFd(::open(dataHome.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!home.valid()) {
        // Without a data home the item can still go to its mount's trash.
        return std::optional<TrashTarget>();
    }
    const std::optional<bn::fs::FileIdentity> homeId = bn::fs::identityAt(home.get(), "");
    if (!homeId || !homeId->sameMount(item))
        return std::optional<TrashTarget>();
    FolderResult<UniqueFd> trash = ownFolder(home.get(), "Trash");
    if (const FolderError* e = failureOf(trash))
        return *e;
    return std::optional<TrashTarget>(
        TrashTarget{dataHome + "/Trash", std::move(std::get<UniqueFd>(trash)), bn::percentEncodePath(originalPath)});
}

// The trash at the top of the item's mount.
FolderResult<TrashTarget> mountTrash(const bn::fs::FileIdentity& item, const std::string& originalPath)
{
    const std::optional<std::string> top = bn::fs::mountPointOf(item, originalPath);
    if (!top)
        return FolderError::unavailable();
    UniqueFd topFd(::open(top->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!topFd.valid())
        return lastError();
    const std::optional<bn::fs::FileIdentity> topId = bn::fs::identityAt(topFd.get(), "");
    if (!topId || !topId->sameMount(item))
        return FolderError::unavailable();

    const std::string prefix = *top == "/" ? std::string() : *top;
    // Paths in a mount's trash are written relative to its top folder.
    const std::optional<std::string_view> relative = bn::relativeInside(originalPath, *top);
    const std::string pathText = bn::percentEncodePath(relative ? *relative : originalPath);
    const std::string uid = std::to_string(::geteuid());

    const std::optional<bn::fs::FileIdentity> shared = bn::fs::identityAt(topFd.get(), ".Trash");
    if (shared && S_ISDIR(shared->mode) && (shared->mode & S_ISVTX)) {
        UniqueFd sharedFd(::openat(topFd.get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (sharedFd.valid()) {
            FolderResult<UniqueFd> own = ownFolder(sharedFd.get(), uid);
            if (succeeded(own))
                return TrashTarget{prefix + "/.Trash/" + uid, std::move(std::get<UniqueFd>(own)), pathText};
            // An unusable folder of ours is refused; a .Trash we may not write
            // into leaves the per-user trash below.
            if (!failureOf(own)->permissionRefusal())
                return *failureOf(own);
        }
    }
    FolderResult<UniqueFd> own = ownFolder(topFd.get(), ".Trash-" + uid);
    // A top folder we may not write into (or a per-user Trash there that is
    // not safely ours) means this volume has no Trash for us: that is no
    // refusal an administrator could lift for the item.
    if (failureOf(own))
        return FolderError::noTrashOn(*top);
    return TrashTarget{prefix + "/.Trash-" + uid, std::move(std::get<UniqueFd>(own)), pathText};
}

// The name in Trash/files for `name` with `suffix` (".2" for a second item of
// that name): the name and suffix as they are when they fit; otherwise the
// part before the extension is shortened, so "report ... .pdf" stays a PDF.
std::string trashNameFor(const std::string& name, const std::string& suffix, std::size_t limit)
{
    if (name.size() + suffix.size() <= limit)
        return name + suffix;
    constexpr std::size_t kMaxExtension = 16;
    const std::size_t dot = name.rfind('.');
    const bool extension = dot != std::string::npos && dot > 0 && name.size() - dot <= kMaxExtension;
    const std::string tail = extension ? suffix + name.substr(dot) : suffix;
    const std::string stem = extension ? name.substr(0, dot) : name;
    return bn::utf8Prefix(stem, limit - tail.size()) + tail;
}

constexpr const char* kRemovalKey = "X-BrightNook-Removal=";

// The one value of the line starting with `key` in the info file `infoName`
// of `infoFd`; nullopt when it is not a small regular file with exactly one
// such line.
std::optional<std::string> infoValueOf(int infoFd, const std::string& infoName, std::string_view key)
{
    const UniqueFd fd(::openat(infoFd, infoName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return std::nullopt;
    const std::optional<std::string> read = bn::fs::readCappedFile(fd.get(), static_cast<std::size_t>(kMaxInfoBytes));
    if (!read)
        return std::nullopt;
    const std::string& text = *read;
    std::optional<std::string> value;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + at, end - at);
        if (line.starts_with(key)) {
            if (value)
                return std::nullopt;
            value = std::string(line.substr(key.size()));
        }
        at = end + 1;
    }
    return value;
}

std::optional<std::string> infoPathOf(int infoFd, const std::string& infoName)
{
    return infoValueOf(infoFd, infoName, "Path=");
}

// Writes the info file `infoName` whole under the name `draft`, then gives
// it its name without replacing anything: the info file is there complete or
// not at all. 0, EEXIST when the name is taken, or the error.
int reserveInfo(int infoFd, const std::string& draft, const std::string& infoName, const std::string& text)
{
    UniqueFd file(::openat(infoFd, draft.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.valid())
        return errno;
    int error = 0;
    if (!bn::fs::writeAll(file.get(), text) || ::fsync(file.get()) != 0)
        error = errno ? errno : EIO;
    if (::close(file.release()) != 0 && error == 0)
        error = errno ? errno : EIO;
    if (error == 0 && ::renameat2(infoFd, draft.c_str(), infoFd, infoName.c_str(), RENAME_NOREPLACE) != 0)
        error = errno;
    if (error != 0)
        ::unlinkat(infoFd, draft.c_str(), 0);
    return error;
}

// Whether a folder holds a mount (or cannot be told): emptying the Trash
// later must not reach into another file system.
bool holdsMount(ItemType type, const std::string& path)
{
    if (type != ItemType::folder)
        return false;
    const std::optional<bool> mounted = bn::fs::hasMountInside(path);
    return !mounted || *mounted;
}

// The item `name` in `parentFd` when it is still the reviewed one, of its
// type, no mount point and holding no mount.
FolderResult<bn::fs::FileIdentity> itemToMove(int parentFd, const std::string& name, const std::string& originalPath,
                                              const bn::fs::FileIdentity& expected, ItemType type)
{
    const std::optional<bn::fs::FileIdentity> parent = bn::fs::identityAt(parentFd, "");
    if (!parent)
        return lastError();
    const std::optional<bn::fs::FileIdentity> item = bn::fs::identityAt(parentFd, name);
    if (!item)
        return errno == ENOENT ? FolderError::changed() : lastError();
    if (!hasType(*item, type) || !item->sameObject(expected))
        return FolderError::changed();
    if (!item->sameMount(*parent))
        return FolderError::unavailable();  // the item is a mount point
    if (holdsMount(type, originalPath))
        return FolderError::unavailable();
    return *item;
}

// The Trash an item goes to, with its files/ and info/ folders open.
struct OpenedTrash {
    TrashTarget target;
    bn::fs::FileIdentity identity;
    UniqueFd files;
    UniqueFd info;
};

// The home Trash when it shares the item's file system, else the Trash of
// the item's mount; its files/ folder on the item's mount.
FolderResult<OpenedTrash> openTrashFor(const std::string& dataHome, const bn::fs::FileIdentity& item,
                                       const std::string& originalPath)
{
    FolderResult<std::optional<TrashTarget>> home = homeTrash(dataHome, item, originalPath);
    if (const FolderError* e = failureOf(home))
        return *e;
    OpenedTrash trash;
    if (std::get<0>(home)) {
        trash.target = std::move(*std::get<0>(home));
    } else {
        FolderResult<TrashTarget> other = mountTrash(item, originalPath);
        if (const FolderError* e = failureOf(other))
            return *e;
        trash.target = std::move(std::get<TrashTarget>(other));
    }
    const std::optional<bn::fs::FileIdentity> trashId = bn::fs::identityAt(trash.target.dirFd.get(), "");
    if (!trashId)
        return lastError();
    trash.identity = *trashId;
    FolderResult<UniqueFd> files = ownFolder(trash.target.dirFd.get(), "files");
    if (const FolderError* e = failureOf(files))
        return *e;
    FolderResult<UniqueFd> info = ownFolder(trash.target.dirFd.get(), "info");
    if (const FolderError* e = failureOf(info))
        return *e;
    trash.files = std::move(std::get<UniqueFd>(files));
    trash.info = std::move(std::get<UniqueFd>(info));
    // Never a move across file systems: the files folder must share the item's mount.
    const std::optional<bn::fs::FileIdentity> filesId = bn::fs::identityAt(trash.files.get(), "");
    if (!filesId || !filesId->sameMount(item))
        return FolderError::unavailable();
    return trash;
}

// The move of one item into an opened Trash, an attempt per free name. The
// journal knows each name before its info file exists, so a process that
// ends at any step leaves nothing the next start cannot settle; the record
// is finished when the move is.
class TrashMove {
public:
    TrashMove(const RemovalJournal& journal, const OpenedTrash& trash, RemovalRecord planned, int parentFd,
              const bn::fs::FileIdentity& expected, std::string originalPath)
        : journal_(journal),
          trash_(trash),
          planned_(std::move(planned)),
          parentFd_(parentFd),
          expected_(expected),
          originalPath_(std::move(originalPath)),
          text_(FreedesktopTrash::infoText(trash.target.infoPathText, std::time(nullptr), planned_.id))
    {}
    ~TrashMove()
    {
        if (!key_.empty())
            journal_.finish(key_);
    }
    TrashMove(const TrashMove&) = delete;
    TrashMove& operator=(const TrashMove&) = delete;

    // The item moved to files/`candidate`; nullopt when that name is taken.
    std::optional<FolderResult<TrashRecord>> attempt(const std::string& candidate)
    {
        const std::string infoName = candidate + ".trashinfo";
        if (bn::fs::identityAt(trash_.info.get(), infoName) || bn::fs::identityAt(trash_.files.get(), candidate))
            return std::nullopt;
        if (const std::optional<FolderError> e = journalName(candidate))
            return *e;
        const int reserved =
            reserveInfo(trash_.info.get(), FreedesktopTrash::infoDraftName(planned_.id), infoName, text_);
        if (reserved == EEXIST)
            return std::nullopt;
        if (reserved != 0)
            return FolderError::fromErrno(reserved);
        pauseRemoval(RemovalOp::trash, RemovalStep::reserved);
        // Straight from its place into the Trash: at every moment the item is
        // under its name or in the Trash with its info file.
        const std::string& name = planned_.name;
        if (::renameat2(parentFd_, name.c_str(), trash_.files.get(), candidate.c_str(), RENAME_NOREPLACE) != 0) {
            const int e = errno;
            dropInfo(infoName);
            if (e == EEXIST)
                return std::nullopt;  // a stray entry in files/ without an info file
            return e == ENOENT ? FolderError::changed() : FolderError::fromErrno(e);
        }
        pauseRemoval(RemovalOp::trash, RemovalStep::moved);
        return arrived(candidate, infoName);
    }

private:
    // The journal's record names `candidate` before anything is written.
    std::optional<FolderError> journalName(const std::string& candidate)
    {
        planned_.trashName = candidate;
        if (key_.empty()) {
            FolderResult<std::string> begun = journal_.begin(planned_);
            if (const FolderError* e = failureOf(begun))
                return *e;
            key_ = std::get<std::string>(begun);
            pauseRemoval(RemovalOp::trash, RemovalStep::recorded);
            return std::nullopt;
        }
        const FolderResult<std::monostate> updated = journal_.update(key_, planned_);
        if (const FolderError* e = failureOf(updated))
            return *e;
        return std::nullopt;
    }

    // What arrived must be the reviewed item; anything else goes back.
    FolderResult<TrashRecord> arrived(const std::string& candidate, const std::string& infoName)
    {
        const std::optional<bn::fs::FileIdentity> landed = bn::fs::identityAt(trash_.files.get(), candidate);
        const std::string trashedPath = trash_.target.dir + "/files/" + candidate;
        const bool reviewed = landed && hasType(*landed, planned_.type) && landed->sameObject(expected_);
        const bool mounted = reviewed && holdsMount(planned_.type, trashedPath);
        if (!reviewed || mounted) {
            if (::renameat2(trash_.files.get(), candidate.c_str(), parentFd_, planned_.name.c_str(), RENAME_NOREPLACE)
                != 0) {
                // Its name was taken meanwhile: it stays in the Trash with
                // its info file, where the file manager can put it back.
                return FolderError::leftAt(trashedPath, 0);
            }
            dropInfo(infoName);
            return mounted ? FolderError::unavailable() : FolderError::changed();
        }
        return TrashRecord{trash_.target.dir,          trash_.identity, candidate, originalPath_,
                           trash_.target.infoPathText, *landed};
    }

    void dropInfo(const std::string& infoName) const { ::unlinkat(trash_.info.get(), infoName.c_str(), 0); }

    const RemovalJournal& journal_;
    const OpenedTrash& trash_;
    RemovalRecord planned_;
    int parentFd_;
    const bn::fs::FileIdentity& expected_;
    std::string originalPath_;
    std::string text_;
    std::string key_;
};

}  // namespace

FreedesktopTrash::FreedesktopTrash(std::string dataHome) : dataHome_(std::move(dataHome)) {}

std::optional<std::string> FreedesktopTrash::infoPath(int infoFd, const std::string& infoName)
{
    return infoPathOf(infoFd, infoName);
}

std::optional<std::string> FreedesktopTrash::infoRemovalId(int infoFd, const std::string& infoName)
{
    return infoValueOf(infoFd, infoName, kRemovalKey);
}

std::string FreedesktopTrash::infoDraftName(const std::string& id) { return ".brightnook-info-" + id; }

std::string FreedesktopTrash::infoText(const std::string& encodedPath, std::time_t deletedAt,
                                       const std::string& removalId)
{
    std::tm local{};
    ::localtime_r(&deletedAt, &local);
    char date[32] = {};
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    std::string text = "[Trash Info]\nPath=" + encodedPath + "\nDeletionDate=" + date + "\n";
    if (!removalId.empty())
        text += kRemovalKey + removalId + "\n";
    return text;
}

FolderResult<TrashRecord> FreedesktopTrash::moveToTrash(int parentFd, const std::string& name,
                                                        const std::string& originalPath, const std::string& root,
                                                        const bn::fs::FileIdentity& expected, ItemType type) const
{
    FolderResult<bn::fs::FileIdentity> item = itemToMove(parentFd, name, originalPath, expected, type);
    if (const FolderError* e = failureOf(item))
        return *e;
    // Everything the move needs is found before anything moves.
    FolderResult<OpenedTrash> trash = openTrashFor(dataHome_, std::get<bn::fs::FileIdentity>(item), originalPath);
    if (const FolderError* e = failureOf(trash))
        return *e;
    const OpenedTrash& opened = std::get<OpenedTrash>(trash);
    const RemovalJournal journal(dataHome_);
    TrashMove move(
        journal, opened,
        RemovalRecord{RemovalRecord::Kind::trash, freshRemovalId(), root, bn::splitParent(originalPath).first, name,
                      type, std::get<bn::fs::FileIdentity>(item), opened.target.dir},
        parentFd, expected, originalPath);
    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        const std::string suffix = attempt == 1 ? std::string() : "." + std::to_string(attempt);
        if (std::optional<FolderResult<TrashRecord>> moved = move.attempt(trashNameFor(name, suffix, kMaxTrashName)))
            return std::move(*moved);
    }
    return FolderError::unavailable();
}

FolderResult<std::monostate> FreedesktopTrash::restore(const TrashRecord& record, int parentFd,
                                                       const std::string& name) const
{
    // An item whose Trash was emptied (or deleted) is gone for good.
    const auto goneOrError = [] { return errno == ENOENT ? FolderError::notInTrash() : lastError(); };
    UniqueFd trash(::open(record.trashDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!trash.valid())
        return goneOrError();
    const std::optional<bn::fs::FileIdentity> trashId = bn::fs::identityAt(trash.get(), "");
    if (!trashId || !trashId->sameObject(record.trashIdentity))
        return FolderError::changed();
    UniqueFd files(::openat(trash.get(), "files", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!files.valid())
        return goneOrError();
    const std::optional<bn::fs::FileIdentity> trashed = bn::fs::identityAt(files.get(), record.name);
    if (!trashed)
        return goneOrError();
    if (!trashed->sameObject(record.item) || (trashed->mode & S_IFMT) != (record.item.mode & S_IFMT))
        return FolderError::changed();
    UniqueFd info(::openat(trash.get(), "info", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!info.valid())
        return FolderError::changed();
    const std::string infoName = record.name + ".trashinfo";
    // Emptied and refilled, or restored by another program: not our entry any more.
    if (infoPathOf(info.get(), infoName) != record.infoPathText)
        return FolderError::changed();
    if (::renameat2(files.get(), record.name.c_str(), parentFd, name.c_str(), RENAME_NOREPLACE) != 0)
        return errno == EEXIST ? FolderError::changed() : lastError();
    // The item is back; a stale info file only shows as an empty entry.
    ::unlinkat(info.get(), infoName.c_str(), 0);
    return std::monostate{};
}

}  // namespace bnhost
