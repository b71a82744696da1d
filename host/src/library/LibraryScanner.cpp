#include "host/src/library/LibraryScanner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "base/NoFollow.h"
#include "base/Paths.h"
#include "base/ResolvedPath.h"
#include "base/UserFolders.h"
#include "base/Utf8.h"
#include "host/src/errors/HostErrors.h"
#include "host/src/library/BundleInfo.h"
#include "host/src/library/LibraryRules.h"
#include "protocol/LibraryEntry.h"

namespace bnhost::library {

namespace {

namespace key = protocol::entry_key;

const std::string* text(const engine::Value& map, const char* name)
{
    const engine::Value* value = map.find(name);
    return value ? value->asString() : nullptr;
}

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

bool insideOrSame(const std::string& path, const std::string& folder)
{
    return path == folder || bn::isStrictlyInside(path, folder);
}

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
    if (!settings_.ownBundle.empty())
        settings_.ownBundle = bn::normalizeAbsolutePath(settings_.ownBundle).value_or(settings_.ownBundle);
}

void LibraryScanner::checkStop() const
{
    if (stop_.stopped())
        fail(LibraryError::cancelled);
}

void LibraryScanner::beginOperation()
{
    running_.reset();
    downloads_.reset();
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

const std::string& LibraryScanner::ownIdentifier()
{
    if (!ownIdentifier_) {
        const auto info = settings_.ownBundle.empty() ? std::nullopt : readBundleInfo(settings_.ownBundle);
        ownIdentifier_ = info ? info->identifier : std::string();
    }
    return *ownIdentifier_;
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
        const int dirFd = fd.get();
        if (DIR* dir = ::fdopendir(fd.release())) {
            std::unique_ptr<DIR, int (*)(DIR*)> owned(dir, ::closedir);
            std::vector<std::string> names;
            errno = 0;
            while (const dirent* entry = ::readdir(dir))
                names.emplace_back(entry->d_name);
            if (errno == 0)
                result = projectByNames(dirFd, names);
        }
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
    std::string folder = bn::splitParent(item).first;
    while (true) {
        if (folder != base && !bn::isStrictlyInside(folder, base))
            return false;
        const std::optional<ItemStatus> status = statusOf(folder);
        if (!status || !status->isDirectory())
            return false;
        if (project(folder, *status))
            return false;
        const std::string_view name = bn::lastComponent(folder);
        if (isIgnoredName(name) || hidden(name) || isPackageName(name))
            return false;
        if (folder == base)
            return true;
        folder = bn::splitParent(folder).first;
    }
}

std::optional<std::string> LibraryScanner::authorizedPath(const engine::Value& entry)
{
    std::optional<AuthorizedItem> item = authorizedItem(entry);
    return item ? std::optional<std::string>(std::move(item->path)) : std::nullopt;
}

std::optional<LibraryScanner::AuthorizedItem> LibraryScanner::authorizedItem(const engine::Value& entry)
{
    const std::string* root = text(entry, key::root);
    const std::string* path = text(entry, key::path);
    if (!root || !path)
        return std::nullopt;
    const std::optional<std::string> kind = grants_.kindFor(*root);
    if (!kind)
        return std::nullopt;
    bool granted = false;
    for (const ActiveGrant& grant : grants_.activeGrants())
        granted = granted || grant.path == *root;
    if (!granted)
        return std::nullopt;
    const engine::Value* appValue = entry.find(key::app);
    if (!appValue || !appValue->isBool())
        return std::nullopt;
    const bool app = *appValue->asBool();
    // The path exactly as a clean path spells it, and text the app can hold.
    if (!bn::isCleanAbsolutePath(*path) || *path == "/" || !bn::isValidUtf8(*path))
        return std::nullopt;
    if (hidden(bn::lastComponent(*path)))
        return std::nullopt;
    const std::optional<ItemStatus> status = linkFreeStatus(*path);
    if (!status)
        return std::nullopt;
    // Every item on a local Linux file system is "local": there are no cloud
    // placeholders or alias files to keep out.
    if (!app) {
        if (!status->isRegular())
            return std::nullopt;
        if (!safeScope(*path, grants_.home()) || isPackageName(bn::lastComponent(*path)))
            return std::nullopt;
        for (const std::string& fileRoot : fileRoots(*root, *kind, grants_.home()))
            if (safeFoldersBelow(*path, fileRoot))
                return AuthorizedItem{*path, *status};
        return std::nullopt;
    }
    if (!appAuthorized(*path, *root, *kind, *status))
        return std::nullopt;
    return AuthorizedItem{*path, *status};
}

bool LibraryScanner::appAuthorized(const std::string& path, const std::string& root, const std::string& kind,
                                   const ItemStatus& status)
{
    const std::size_t depth = bn::pathComponents(path).size();
    std::optional<std::string> appRoot;
    for (const std::string& candidate : appRoots(root, kind)) {
        if (bn::isStrictlyInside(path, candidate) && depth - bn::pathComponents(candidate).size() <= 4) {
            appRoot = candidate;
            break;
        }
    }
    if (!appRoot || !linkFree(*appRoot))
        return false;
    const std::string_view name = bn::lastComponent(path);
    if (name.size() < 5 || name.substr(name.size() - 4) != ".app")
        return false;
    if (!status.isDirectory())
        return false;
    if (!settings_.ownBundle.empty() && path == settings_.ownBundle)
        return false;
    const std::optional<BundleInfo> info = readBundleInfo(path);
    if (!info || info->identifier.empty())
        return false;
    if (!ownIdentifier().empty() && info->identifier == ownIdentifier())
        return false;
    for (const std::string& running : runningApps())
        if (insideOrSame(running, path))
            return false;
    for (std::string folder = bn::splitParent(path).first; folder != *appRoot; folder = bn::splitParent(folder).first) {
        if (!bn::isStrictlyInside(folder, *appRoot))
            return false;
        const std::optional<ItemStatus> folderStatus = statusOf(folder);
        if (!folderStatus || !folderStatus->isDirectory() || !linkFree(folder))
            return false;
        const std::string_view folderName = bn::lastComponent(folder);
        if (hidden(folderName) || isPackageName(folderName))
            return false;
    }
    return true;
}

std::string LibraryScanner::current(const engine::Value& entry, bool fullApp)
{
    const std::optional<AuthorizedItem> item = authorizedItem(entry);
    if (!item)
        fail(LibraryError::outsideScope);
    const std::string* identity = text(entry, key::identity);
    if (!identity || *identity != item->status.identity())
        fail(LibraryError::revisionChanged);
    const engine::Value* app = entry.find(key::app);
    if (fullApp && app && app->asBool() == std::optional<bool>(true)) {
        const AppMeasurement measured = measure(item->path);
        const std::string* stamp = text(entry, key::stamp);
        if (!measured.complete || !stamp || *stamp != measured.stamp)
            fail(LibraryError::changed);
    }
    return item->path;
}

AppMeasurement LibraryScanner::measure(const std::string& bundle)
{
    return measureApp(bundle, MeasureHooks{[this] { checkStop(); }, [this](const std::string& p) { report(p); }});
}

std::optional<std::int64_t> LibraryScanner::lastOpened(const std::string& path, const ItemStatus& status, bool app,
                                                       std::int64_t nowMs)
{
    std::optional<ItemStatus> timed = status;
    if (app) {
        // The folder's own access time moves whenever it is listed (the walk
        // does that); the executable's moves when the application starts.
        timed.reset();
        if (const auto info = readBundleInfo(path);
            info && !info->executable.empty() && info->executable.find('/') == std::string::npos)
            timed = statusOf(path + "/Contents/MacOS/" + info->executable);
    }
    if (lastUsedStale_) {
        settings_.lastUsed->refresh();
        lastUsedStale_ = false;
    }
    return plausibleOpened(settings_.lastUsed->lastUsed(path, timed), nowMs);
}

std::string LibraryScanner::area(const std::string& path)
{
    if (!downloads_) {
        const std::string folder = bn::joinPath(grants_.home(), "Downloads");
        downloads_ = bn::fs::resolvedPath(folder).value_or(folder);
    }
    return bn::isStrictlyInside(path, *downloads_) ? protocol::library_area::downloads : protocol::library_area::files;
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
    return describe(path, root, app, *first, ItemPlace{AT_FDCWD, path});
}

protocol::LibraryEntry LibraryScanner::row(const std::string& path, const std::string& root, const ItemStatus& first,
                                           ItemPlace place)
{
    return describe(path, root, false, first, place);
}

protocol::LibraryEntry LibraryScanner::describe(const std::string& path, const std::string& root, bool app,
                                                const ItemStatus& first, ItemPlace place)
{
    const std::int64_t now = nowMs();
    protocol::LibraryEntry entry;
    entry.root = root;
    entry.path = path;
    entry.name = std::string(bn::lastComponent(path));
    entry.bytes = first.size > 0 ? first.size : 0;
    entry.created = first.born ? first.born->milliseconds() : now;
    entry.modified = first.modified.milliseconds();
    entry.app = app;
    entry.area = area(path);
    entry.fileId = first.fileId();
    entry.links = first.links;
    entry.complete = true;
    entry.canTrash = deletable(path, first);
    entry.opened = lastOpened(path, first, app, now);
    if (app) {
        const AppMeasurement measured = measure(path);
        entry.bytes = measured.bytes;
        entry.stamp = measured.stamp;
        entry.complete = measured.complete;
        entry.canTrash = entry.canTrash && measured.complete;
    }
    const std::optional<ItemStatus> second = statusAt(place.folderFd, place.name);
    if (!second || !second->sameContent(first))
        fail(LibraryError::changed);
    entry.identity = second->identity();
    if (!app)
        entry.stamp = entry.identity;
    return entry;
}

}  // namespace bnhost::library
