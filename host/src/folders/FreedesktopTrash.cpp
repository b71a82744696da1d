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
    // Emptying the Trash later must not reach into another file system.
    const auto holdsMount = [type](const std::string& path) {
        if (type != ItemType::folder)
            return false;
        const std::optional<bool> mounted = bn::fs::hasMountInside(path);
        return !mounted || *mounted;
    };
    if (holdsMount(originalPath))
        return FolderError::unavailable();

    // Everything the move needs is found before anything moves.
    FolderResult<std::optional<TrashTarget>> home = homeTrash(dataHome_, *item, originalPath);
    if (const FolderError* e = failureOf(home))
        return *e;
    TrashTarget target;
    if (std::get<0>(home)) {
        target = std::move(*std::get<0>(home));
    } else {
        FolderResult<TrashTarget> other = mountTrash(*item, originalPath);
        if (const FolderError* e = failureOf(other))
            return *e;
        target = std::move(std::get<TrashTarget>(other));
    }
    const std::optional<bn::fs::FileIdentity> trashId = bn::fs::identityAt(target.dirFd.get(), "");
    if (!trashId)
        return lastError();
    FolderResult<UniqueFd> files = ownFolder(target.dirFd.get(), "files");
    if (const FolderError* e = failureOf(files))
        return *e;
    FolderResult<UniqueFd> info = ownFolder(target.dirFd.get(), "info");
    if (const FolderError* e = failureOf(info))
        return *e;
    const int filesFd = std::get<UniqueFd>(files).get();
    const int infoFd = std::get<UniqueFd>(info).get();
    // Never a move across file systems: the files folder must share the item's mount.
    const std::optional<bn::fs::FileIdentity> filesId = bn::fs::identityAt(filesFd, "");
    if (!filesId || !filesId->sameMount(*item))
        return FolderError::unavailable();

    // The journal knows each name before its info file exists, so a process
    // that ends at any step leaves nothing the next start cannot settle.
    const RemovalJournal journal(dataHome_);
    RemovalRecord planned{RemovalRecord::Kind::trash,
                          freshRemovalId(),
                          root,
                          bn::splitParent(originalPath).first,
                          name,
                          type,
                          *item,
                          target.dir};
    std::string key;
    struct Done {
        const RemovalJournal& journal;
        const std::string& key;
        ~Done()
        {
            if (!key.empty())
                journal.finish(key);
        }
    } done{journal, key};

    const std::string text = infoText(target.infoPathText, std::time(nullptr), planned.id);
    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        const std::string suffix = attempt == 1 ? std::string() : "." + std::to_string(attempt);
        const std::string candidate = trashNameFor(name, suffix, kMaxTrashName);
        const std::string infoName = candidate + ".trashinfo";
        if (bn::fs::identityAt(infoFd, infoName) || bn::fs::identityAt(filesFd, candidate))
            continue;
        planned.trashName = candidate;
        if (key.empty()) {
            FolderResult<std::string> begun = journal.begin(planned);
            if (const FolderError* e = failureOf(begun))
                return *e;
            key = std::get<std::string>(begun);
            pauseRemoval(RemovalOp::trash, RemovalStep::recorded);
        } else {
            // Kept in a variable: the error must outlive the condition.
            const FolderResult<std::monostate> updated = journal.update(key, planned);
            if (const FolderError* e = failureOf(updated))
                return *e;
        }
        const int reserved = reserveInfo(infoFd, infoDraftName(planned.id), infoName, text);
        if (reserved == EEXIST)
            continue;
        if (reserved != 0)
            return FolderError::fromErrno(reserved);
        const auto dropInfo = [&] { ::unlinkat(infoFd, infoName.c_str(), 0); };
        pauseRemoval(RemovalOp::trash, RemovalStep::reserved);
        // Straight from its place into the Trash: at every moment the item is
        // under its name or in the Trash with its info file.
        if (::renameat2(parentFd, name.c_str(), filesFd, candidate.c_str(), RENAME_NOREPLACE) != 0) {
            const int e = errno;
            dropInfo();
            if (e == EEXIST)
                continue;  // a stray entry in files/ without an info file
            return e == ENOENT ? FolderError::changed() : FolderError::fromErrno(e);
        }
        pauseRemoval(RemovalOp::trash, RemovalStep::moved);
        // What arrived must be the reviewed item; anything else goes back.
        const std::optional<bn::fs::FileIdentity> arrived = bn::fs::identityAt(filesFd, candidate);
        const std::string trashedPath = target.dir + "/files/" + candidate;
        const bool reviewed = arrived && hasType(*arrived, type) && arrived->sameObject(expected);
        const bool mounted = reviewed && holdsMount(trashedPath);
        if (!reviewed || mounted) {
            if (::renameat2(filesFd, candidate.c_str(), parentFd, name.c_str(), RENAME_NOREPLACE) != 0) {
                // Its name was taken meanwhile: it stays in the Trash with
                // its info file, where the file manager can put it back.
                return FolderError::leftAt(trashedPath, 0);
            }
            dropInfo();
            return mounted ? FolderError::unavailable() : FolderError::changed();
        }
        return TrashRecord{target.dir, *trashId, candidate, originalPath, target.infoPathText, *arrived};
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
