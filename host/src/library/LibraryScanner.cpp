#include "host/src/library/LibraryScanner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <memory>

#include "base/FolderListing.h"
#include "base/NoFollow.h"
#include "base/Paths.h"
#include "base/ResolvedPath.h"
#include "base/UserFolders.h"
#include "base/Utf8.h"
#include "host/src/errors/HostErrors.h"
#include "host/src/library/AppImage.h"
#include "protocol/LibraryEntry.h"

namespace bnhost::library {

namespace {

// The clean absolute path exists and no component of it is a symbolic
// link: one lookup that refuses links, not a read of every component.
bool linkFree(const std::string& path)
{
    return bn::isCleanAbsolutePath(path) && bn::fs::openNoLinks(AT_FDCWD, path, O_PATH).valid();
}

// linkFree, and the status of what that lookup found, read through its
// descriptor rather than by a second lookup of the path.
std::optional<ItemStatus> linkFreeStatus(const std::string& path)
{
    if (!bn::isCleanAbsolutePath(path))
        return std::nullopt;
    const bn::fs::UniqueFd fd = bn::fs::openNoLinks(AT_FDCWD, path, O_PATH);
    return fd.valid() ? statusAt(fd.get(), "") : std::nullopt;
}

bool hidden(std::string_view name) { return !name.empty() && name.front() == '.'; }

[[noreturn]] void fail(LibraryError error) { throw LibraryFailure(error); }

}  // namespace

LibraryScanner::LibraryScanner(const GrantView& grants, LibraryStopFlag& stop, ScannerSettings settings)
    : grants_(grants),
      stop_(stop),
      settings_(std::move(settings))
{
    if (!settings_.nowMs)
        settings_.nowMs = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
    if (!settings_.running)
        settings_.running = runningFromProc();
    if (!settings_.lastUsed)
        settings_.lastUsed = std::make_shared<DesktopLastUsed>(bn::fs::dataHome());
    for (std::string& own : settings_.ownPrograms)
        own = bn::normalizeAbsolutePath(own).value_or(own);
}

void LibraryScanner::checkStop() const
{
    if (stop_.stopped())
        fail(LibraryError::cancelled);
}

StopCheck LibraryScanner::stopCheck() const
{
    return [this] { return stop_.stopped(); };
}

void LibraryScanner::beginOperation()
{
    running_.reset();
    layout_.reset();
    writableFolder_.clear();
    folderStatus_.reset();
    // Read again when an item is next described; the operations that
    // describe none never read it.
    lastUsedStale_ = true;
}

const std::vector<std::string>& LibraryScanner::runningApps()
{
    if (!running_)
        running_ = settings_.running();
    return *running_;
}

const HomeLayout& LibraryScanner::layout()
{
    if (!layout_)
        layout_ = HomeLayout::read(grants_.home());
    return *layout_;
}

// The identifiers of the host's own programs that are AppImages: another
// copy of the host is not offered either.
const std::vector<std::string>& LibraryScanner::ownIdentifiers()
{
    if (!ownIdentifiers_) {
        ownIdentifiers_.emplace();
        for (const std::string& own : settings_.ownPrograms)
            if (isAppImage(own))
                ownIdentifiers_->push_back(appImageIdentifier(bn::lastComponent(own)));
    }
    return *ownIdentifiers_;
}

bool LibraryScanner::projectByNames(int dirFd, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        if (isProjectSuffixName(name))
            return true;
        // A marker counts when it exists, through a link too.
        struct stat st {};
        if (isProjectMarker(name) && ::fstatat(dirFd, name.c_str(), &st, 0) == 0)
            return true;
    }
    return false;
}

bool LibraryScanner::project(const std::string& folder)
{
    const std::optional<ItemStatus> status = statusOf(folder);
    return !status || project(folder, *status);
}

bool LibraryScanner::project(const std::string& folder, const ItemStatus& status)
{
    const std::string identity = status.identity();
    if (const auto found = projectCache_.find(folder); found != projectCache_.end() && found->second.first == identity)
        return found->second.second;

    bool result = true;
    bn::fs::UniqueFd fd = bn::fs::openNoLinks(AT_FDCWD, folder, O_RDONLY | O_DIRECTORY);
    if (fd.valid()) {
        std::vector<std::string> names;
        if (bn::fs::visitFolder(fd.get(),
                                [&](std::string_view name, unsigned char) {
                                    names.emplace_back(name);
                                    return true;
                                })
            == 0)
            result = projectByNames(fd.get(), names);
    }
    if (projectCache_.size() > kMaxProjectCache)
        projectCache_.clear();
    projectCache_[folder] = {identity, result};
    return result;
}

bool LibraryScanner::safeAncestry(const std::string& item, const std::string& base)
{
    return linkFree(item) && safeFoldersBelow(item, base);
}

// `base` is a clean prefix of `item`, so the lookup that found `item` without
// meeting a link went through every folder of `base` too.
bool LibraryScanner::safeFoldersBelow(const std::string& item, const std::string& base)
{
    if (!safeScope(base, grants_.home()))
        return false;
    if (!bn::isStrictlyInside(item, base) || !bn::isCleanAbsolutePath(base))
        return false;
    return safeFoldersFrom(bn::splitParent(item).first, base);
}

bool LibraryScanner::safeFoldersFrom(std::string folder, const std::string& base)
{
    // Shared checks: the verdicts of the folders met on the way up, each one
    // true only when every folder above it up to `base` passed as well.
    std::vector<std::string> met;
    bool verdict = false;
    while (true) {
        std::string key;
        if (sharing_) {
            key = folder;
            key.push_back('\0');
            key += base;
            if (const auto known = folderVerdicts_.find(key); known != folderVerdicts_.end()) {
                verdict = known->second;
                break;
            }
            met.push_back(std::move(key));
        }
        if (!safeFolder(folder, base))
            break;
        if (folder == base) {
            verdict = true;
            break;
        }
        folder = bn::splitParent(folder).first;
    }
    // A folder below a refused one is refused too; a folder that passed
    // itself under a folder that did not is refused as well.
    for (std::string& key : met)
        folderVerdicts_.emplace(std::move(key), verdict);
    return verdict;
}

bool LibraryScanner::safeFolder(const std::string& folder, const std::string& base)
{
    if (folder != base && !bn::isStrictlyInside(folder, base))
        return false;
    const std::optional<ItemStatus> status = statusOf(folder);
    if (!status || !status->isDirectory())
        return false;
    if (project(folder, *status))
        return false;
    const std::string_view name = bn::lastComponent(folder);
    return !(isIgnoredName(name) || hidden(name) || isPackageName(name));
}

std::optional<std::string> LibraryScanner::authorizedPath(const protocol::SentLibraryEntry& entry)
{
    std::optional<AuthorizedItem> item = authorizedItem(entry);
    return item ? std::optional<std::string>(std::move(item->path)) : std::nullopt;
}

std::optional<LibraryScanner::NamedItem> LibraryScanner::namedItem(const protocol::SentLibraryEntry& entry)
{
    const std::optional<std::string>& root = entry.root;
    const std::optional<std::string>& path = entry.path;
    if (!root || !path)
        return std::nullopt;
    std::optional<std::string> kind = grants_.kindFor(*root);
    if (!kind)
        return std::nullopt;
    bool granted = false;
    for (const ActiveGrant& grant : grants_.activeGrants())
        granted = granted || grant.path == *root;
    if (!granted)
        return std::nullopt;
    if (!entry.app)
        return std::nullopt;
    // The path exactly as a clean path spells it, and text the app can hold.
    if (!bn::isCleanAbsolutePath(*path) || *path == "/" || !bn::isValidUtf8(*path))
        return std::nullopt;
    if (hidden(bn::lastComponent(*path)))
        return std::nullopt;
    return NamedItem{*path, *root, std::move(*kind), *entry.app};
}

bool LibraryScanner::fileRulesHold(const NamedItem& item)
{
    if (!safeScope(item.path, grants_.home()) || isPackageName(bn::lastComponent(item.path)))
        return false;
    for (const std::string& fileRoot : fileRoots(item.root, item.kind, layout()))
        if (safeFoldersBelow(item.path, fileRoot))
            return true;
    return false;
}

std::optional<LibraryScanner::AuthorizedItem> LibraryScanner::authorizedItem(const protocol::SentLibraryEntry& entry)
{
    const std::optional<NamedItem> named = namedItem(entry);
    if (!named)
        return std::nullopt;
    const std::optional<ItemStatus> status = linkFreeStatus(named->path);
    if (!status)
        return std::nullopt;
    // Every item on a local Linux file system is "local": there is nothing
    // that only stands in for content kept elsewhere.
    if (!named->app) {
        if (!status->isRegular() || !fileRulesHold(*named))
            return std::nullopt;
        return AuthorizedItem{named->path, *status};
    }
    if (!appAuthorized(named->path, named->root, named->kind, *status))
        return std::nullopt;
    return AuthorizedItem{named->path, *status};
}

std::optional<std::string> LibraryScanner::fileByRules(const protocol::SentLibraryEntry& entry)
{
    const std::optional<NamedItem> named = namedItem(entry);
    if (!named || named->app || !fileRulesHold(*named))
        return std::nullopt;
    return named->path;
}

// An AppImage directly in an application root of the grant, that is not
// the host itself and not running now.
bool LibraryScanner::appAuthorized(const std::string& path, const std::string& root, const std::string& kind,
                                   const ItemStatus& status)
{
    const std::string folder = bn::splitParent(path).first;
    bool inRoot = false;
    for (const std::string& candidate : appRoots(root, kind, layout()))
        inRoot = inRoot || candidate == folder;
    // The item was found without a link on its way, so its folder was too.
    if (!inRoot || !status.isRegular())
        return false;
    const std::string_view name = bn::lastComponent(path);
    if (!isAppImage(path))
        return false;
    for (const std::string& own : settings_.ownPrograms)
        if (path == own)
            return false;
    const std::string identifier = appImageIdentifier(name);
    if (identifier.empty())
        return false;
    for (const std::string& own : ownIdentifiers())
        if (identifier == own)
            return false;
    for (const std::string& running : runningApps())
        if (running == path)
            return false;
    return true;
}

LibraryScanner::AuthorizedItem LibraryScanner::authorizedOrFail(const protocol::SentLibraryEntry& entry)
{
    std::optional<AuthorizedItem> item = authorizedItem(entry);
    if (item)
        return std::move(*item);
    // A stop while the item was checked (an AppImage's header read) refuses it too.
    checkStop();
    // Nothing at the path any more: say that, not that access changed.
    struct stat st {};
    if (entry.path && ::lstat(entry.path->c_str(), &st) != 0 && errno == ENOENT)
        fail(LibraryError::vanished);
    fail(LibraryError::outsideScope);
}

std::string LibraryScanner::current(const protocol::SentLibraryEntry& entry, bool fullApp)
{
    const AuthorizedItem item = authorizedOrFail(entry);
    if (!entry.identity || *entry.identity != item.status.identity())
        fail(LibraryError::revisionChanged);
    // An application is one file: measured again, its stamp is the
    // identity of the status just read.
    if (fullApp && entry.app == std::optional<bool>(true)) {
        if (!entry.stamp || *entry.stamp != item.status.identity())
            fail(LibraryError::changed);
    }
    return item.path;
}

LibraryScanner::Recheck LibraryScanner::recheck(const protocol::SentLibraryEntry& entry)
{
    AuthorizedItem item = authorizedOrFail(entry);
    if (entry.identity && *entry.identity == item.status.identity())
        return {std::move(item.path), std::nullopt};
    // An authorized entry names its grant root and says whether it is an
    // application.
    protocol::LibraryEntry now = describe(item.path, *entry.root, entry.app.value_or(false), item.status);
    return {std::move(item.path), std::move(now)};
}

// For an application too, the access time of the item itself: an AppImage
// is read whenever it starts.
std::optional<std::int64_t> LibraryScanner::lastOpened(const std::string& path, const ItemStatus& status, bool,
                                                       std::int64_t nowMs)
{
    if (lastUsedStale_) {
        settings_.lastUsed->refresh(stopCheck());
        checkStop();
        lastUsedStale_ = false;
    }
    return plausibleOpened(settings_.lastUsed->lastUsed(path, status), nowMs);
}

std::string LibraryScanner::area(const std::string& path)
{
    const std::optional<std::string>& downloads = layout().downloads;
    return downloads && bn::isStrictlyInside(path, *downloads) ? protocol::library_area::downloads
                                                               : protocol::library_area::files;
}

bool LibraryScanner::deletable(const std::string& path, const ItemStatus& status)
{
    if (status.immutable)
        return false;
    const std::string folder = bn::splitParent(path).first;
    if (folder != writableFolder_) {
        writableFolder_ = folder;
        folderWritable_ = ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
        folderStatus_ = statusOf(folder);
        user_ = ::geteuid();
    }
    if (!folderWritable_ || !folderStatus_ || folderStatus_->immutable)
        return false;
    if ((folderStatus_->mode & S_ISVTX) && user_ != 0 && user_ != status.uid && user_ != folderStatus_->uid)
        return false;
    return true;
}

protocol::LibraryEntry LibraryScanner::row(const std::string& path, const std::string& root, bool app)
{
    const std::optional<ItemStatus> first = statusOf(path);
    if (!first)
        fail(LibraryError::changed);
    protocol::LibraryEntry entry = describe(path, root, app, *first);
    const std::optional<ItemStatus> second = statusOf(path);
    if (!second || !second->sameContent(*first))
        fail(LibraryError::changed);
    entry.identity = second->identity();
    entry.stamp = entry.identity;
    return entry;
}

protocol::LibraryEntry LibraryScanner::row(const std::string& path, const std::string& root, const ItemStatus& status)
{
    return describe(path, root, false, status);
}

protocol::LibraryEntry LibraryScanner::describe(const std::string& path, const std::string& root, bool app,
                                                const ItemStatus& status)
{
    const std::int64_t now = nowMs();
    protocol::LibraryEntry entry;
    entry.root = root;
    entry.path = path;
    entry.name = std::string(bn::lastComponent(path));
    entry.bytes = status.size > 0 ? status.size : 0;
    entry.created = status.created().milliseconds();
    entry.modified = status.modified.milliseconds();
    entry.app = app;
    entry.area = area(path);
    entry.fileId = status.fileId();
    entry.links = status.links;
    entry.complete = true;
    entry.canTrash = deletable(path, status);
    entry.opened = lastOpened(path, status, app, now);
    entry.identity = status.identity();
    entry.stamp = entry.identity;
    return entry;
}

}  // namespace bnhost::library
