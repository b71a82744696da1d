/*
 * Decides whether a folder is a Flutter, Gradle or Xcode project by looking for marker files
 * inside it. The checks work on an open folder descriptor, and the variants taking a path open the
 * folder and pass its descriptor on. Whatever can't be opened, read or parsed counts as no
 * project, so callers get a plain yes or no and never an error. Markers must be regular files; a
 * link with the right name doesn't count.
 */
#include "app/features/build_caches/data/ProjectMarkers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "app/features/build_caches/data/PosixFolder.h"
#include "base/Fd.h"
#include "base/FolderListing.h"
#include "base/NoFollow.h"
#include "base/ResolvedPath.h"

namespace bn {

namespace {

constexpr const char* kGradleMarkers[] = {"settings.gradle", "settings.gradle.kts", "build.gradle", "build.gradle.kts"};

// Reads a regular file of at most `limit` bytes, never following a link and
// never blocking on a FIFO. False when it is anything else or larger.
bool readSmallRegularFile(int folderFd, const char* name, long limit, std::string& text)
{
    fs::UniqueFd fd(::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > limit)
        return false;
    // One byte more than the limit shows when a file outgrew the size checked above. With a limit
    // of 100 the buffer holds 101: 100 bytes read are accepted, 101 are refused.
    text.resize(static_cast<std::size_t>(limit) + 1);
    std::size_t used = 0;
    while (used < text.size()) {
        const ssize_t n = ::read(fd.get(), text.data() + used, text.size() - used);
        if (n < 0) {
            // A signal interrupted the read before any data arrived, so it is simply tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    if (used > static_cast<std::size_t>(limit))
        return false;  // grew while we read it
    text.resize(used);
    return true;
}

// The size test comes first because the subtraction is unsigned and would wrap around for a text
// shorter than the suffix.
bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool holdsRegular(int folderFd, const std::string& child, const char* marker)
{
    fs::UniqueFd fd = fs::openFolderBelow(folderFd, child.c_str());
    return fd.valid() && posix::isRegularAt(fd.get(), marker);
}

}  // namespace

bool isFolderEntry(int folderFd, const FolderEntry& entry)
{
    if (entry.type == DT_DIR)
        return true;
    // Some file systems don't report a type in the listing. Only then is a status call spent on
    // the entry; a known type other than a folder, links included, is refused directly.
    if (entry.type != DT_UNKNOWN)
        return false;
    return posix::isFolderAt(folderFd, entry.name.c_str());
}

// Accepts a pubspec whose dependencies hold a flutter entry that is itself a map with sdk:
// flutter. An entry such as flutter: 1.0 is a scalar and is refused.
bool isFlutterProjectAt(int folderFd)
{
    std::string text;
    if (!readSmallRegularFile(folderFd, "pubspec.yaml", kPubspecLimit, text))
        return false;
    try {
        const YAML::Node top = YAML::Load(text);
        if (!top.IsMap())
            return false;
        // The nodes are const because looking up a missing key in a const node gives one that
        // tests false, without adding the key.
        const YAML::Node dependencies = top["dependencies"];
        if (!dependencies || !dependencies.IsMap())
            return false;
        const YAML::Node flutter = dependencies["flutter"];
        if (!flutter || !flutter.IsMap())
            return false;
        const YAML::Node sdk = flutter["sdk"];
        return sdk && sdk.IsScalar() && sdk.Scalar() == "flutter";
    } catch (const std::exception&) {
        return false;
    }
}

bool isGradleProjectAt(int folderFd)
{
    for (const char* marker : kGradleMarkers)
        if (posix::isRegularAt(folderFd, marker))
            return true;
    return false;
}

bool isXcodeProjectAt(int folderFd, const std::vector<FolderEntry>& entries)
{
    for (const auto& entry : entries) {
        const bool project = endsWith(entry.name, ".xcodeproj");
        const bool workspace = !project && endsWith(entry.name, ".xcworkspace");
        if (!project && !workspace)
            continue;
        // The name alone isn't enough: App.xcodeproj must be a real folder and hold a regular
        // project.pbxproj, and App.xcworkspace likewise contents.xcworkspacedata. Otherwise the
        // search goes on with the next entry.
        if (!isFolderEntry(folderFd, entry))
            continue;
        if (holdsRegular(folderFd, entry.name, project ? "project.pbxproj" : "contents.xcworkspacedata"))
            return true;
    }
    return false;
}

// For callers without a listing at hand; a folder that can't be listed counts as no project.
bool isXcodeProjectAt(int folderFd)
{
    std::vector<FolderEntry> entries;
    if (bn::fs::listFolder(folderFd, entries) != 0)
        return false;
    return isXcodeProjectAt(folderFd, entries);
}

bool isFlutterProject(const std::string& folder)
{
    fs::UniqueFd fd = fs::openFolderNoLinks(folder);
    return fd.valid() && isFlutterProjectAt(fd.get());
}

bool isGradleProject(const std::string& folder)
{
    fs::UniqueFd fd = fs::openFolderNoLinks(folder);
    return fd.valid() && isGradleProjectAt(fd.get());
}

bool isXcodeProject(const std::string& folder)
{
    fs::UniqueFd fd = fs::openFolderNoLinks(folder);
    return fd.valid() && isXcodeProjectAt(fd.get());
}

// Matches the whole name, case included, so ModuleCache.noindex is accepted but ModuleCache is
// not.
bool isXcodeSharedCacheName(std::string_view name)
{
    constexpr std::string_view kXcodeSharedCaches[] = {"ModuleCache.noindex", "CompilationCache.noindex",
                                                       "SDKStatCaches.noindex", "SymbolCache.noindex"};
    return std::find(std::begin(kXcodeSharedCaches), std::end(kXcodeSharedCaches), name)
           != std::end(kXcodeSharedCaches);
}

}  // namespace bn
