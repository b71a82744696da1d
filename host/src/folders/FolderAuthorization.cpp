/*
 * Decides whether a folder named by the app may be acted on, and answers the identity it had at
 * that moment. A request passes through check, which tests the grant, the form and nesting of the
 * paths, the disk and at last the kind label, and gives up at the first refusal. Both forms of
 * authorized reduce to check. No verdict is kept: grants and disk are read anew on each call, so a
 * caller that acts later has to compare the identity again.
 */
#include "host/src/folders/FolderAuthorization.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <memory>

#include "base/Fd.h"
#include "base/FolderListing.h"
#include "base/Paths.h"
#include "base/ResolvedPath.h"
#include "base/Utf8.h"
#include "host/src/storage/SystemFolders.h"

namespace bnhost {

namespace {

// lstat does not follow a final link, so a link to a marker file does not count as the marker.
bool isRegularFile(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isDirectory(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// No component of `path` is a symbolic link: resolving gives the same path.
bool linkFree(const std::string& path) { return bn::fs::resolvedPath(path) == path; }

// Clean, absolute and UTF-8: a path the app sent as text and can compare.
bool isNormalPath(const std::string& path) { return bn::isCleanAbsolutePath(path) && bn::isValidUtf8(path); }

// One of the four names is enough.
bool hasGradleMarker(const std::string& project)
{
    static constexpr std::array markers = {"settings.gradle", "settings.gradle.kts", "build.gradle",
                                           "build.gradle.kts"};
    for (const char* marker : markers)
        if (isRegularFile(project + "/" + marker))
            return true;
    return false;
}

// The name must be longer than the suffix: "App.xcodeproj" passes, while a bare ".xcodeproj" has
// nothing before the dot and fails.
bool endsWithExtension(const std::string& name, const std::string& extension)
{
    const std::string suffix = "." + extension;
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The project holds an Xcode project or workspace folder with its contents file.
bool holdsXcodeProject(const std::string& project)
{
    // A project folder that cannot be opened, or is itself a link, counts as holding no project,
    // which leads to a refusal.
    const int fd = ::open(project.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bn::fs::UniqueFd folder(fd);
    bool found = false;
    (void)bn::fs::visitFolder(folder.get(), [&](std::string_view entryName, unsigned char) {
        const std::string name(entryName);
        struct stat st {};
        if (::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
            return true;
        const std::string child = project + "/" + name;
        found = (endsWithExtension(name, "xcodeproj") && isRegularFile(child + "/project.pbxproj"))
                || (endsWithExtension(name, "xcworkspace") && isRegularFile(child + "/contents.xcworkspacedata"));
        // Stops at the first match. Going on would let a later entry overwrite `found` with false.
        return !found;
    });
    return found;
}

}  // namespace

FolderAuthorization::FolderAuthorization(const GrantView& grants, std::string programFolder)
    : grants_(grants),
      programFolder_(std::move(programFolder))
{}

// A value that does not parse as a folder item is refused like one that fails the checks.
bool FolderAuthorization::authorized(const engine::Value& folder) const
{
    const std::optional<protocol::FolderItem> item = protocol::FolderItem::fromValue(folder);
    return item && authorized(*item);
}

bool FolderAuthorization::authorized(const protocol::FolderItem& folder) const { return check(folder).has_value(); }

bool FolderAuthorization::activeRoot(const std::string& root) const
{
    // Only the exact path counts: with /g granted, /g/app is not an active root although it lies
    // inside.
    for (const ActiveGrant& grant : grants_.activeGrants())
        if (grant.path == root)
            return true;
    return false;
}

std::optional<bn::fs::FileIdentity> FolderAuthorization::check(const protocol::FolderItem& folder) const
{
    if (!activeRoot(folder.root))
        return std::nullopt;
    const std::string& root = folder.root;
    // A grant of the whole file system, or of a system folder, authorizes no removal.
    if (root == "/" || isSystemFolder(root) || isSystemFolder(folder.path))
        return std::nullopt;
    // Comes before the tests for nesting: a path such as /g/../etc starts with /g yet leads out of
    // it.
    if (!isNormalPath(root) || !isNormalPath(folder.path) || !isNormalPath(folder.project))
        return std::nullopt;
    if (!bn::isStrictlyInside(folder.path, root))
        return std::nullopt;
    // The project may be the root itself, though the folder may not: root /g, project /g and
    // folder /g/build pass this far.
    if (folder.project != root && !bn::isStrictlyInside(folder.project, root))
        return std::nullopt;
    // A path can lie inside the root as text and still lead elsewhere through a link in one of its
    // components.
    if (!linkFree(folder.path) || !linkFree(folder.project))
        return std::nullopt;
    const std::optional<bn::fs::FileIdentity> identity = bn::fs::identityAt(AT_FDCWD, folder.path);
    if (!identity || !S_ISDIR(identity->mode))
        return std::nullopt;
    // Refuses the folder that is the program's own or holds it: a program in /g/app/build/bin
    // rules out /g/app/build.
    if (!programFolder_.empty() && (programFolder_ == folder.path || bn::isStrictlyInside(programFolder_, folder.path)))
        return std::nullopt;
    if (!labelAllows(folder))
        return std::nullopt;
    return identity;
}

// Ties each kind to an exact place, and mostly to files that show what made the folder. Labels are
// compared letter by letter, and an unknown one is refused.
bool FolderAuthorization::labelAllows(const protocol::FolderItem& folder) const
{
    const std::string& kind = folder.kind;
    const std::string& project = folder.project;
    // The whole path must match: for project /g/app, "android/.gradle" allows
    // /g/app/android/.gradle and nothing above or below it.
    const auto at = [&](const char* relative) { return folder.path == project + "/" + relative; };
    const bool flutter = isRegularFile(project + "/pubspec.yaml");

    if (kind == "Flutter build")
        return at("build") && flutter;
    if (kind == "Dart cache")
        return at(".dart_tool") && flutter;
    if (kind == "Gradle cache")
        return at("android/.gradle") && flutter;
    // Three kinds claim a folder named build; the marker files in the project tell them apart, so
    // a label without its own marker is refused.
    if (kind == "Gradle build")
        return at("build") && hasGradleMarker(project);
    if (kind == "Gradle project cache")
        return at(".gradle") && hasGradleMarker(project);
    if (kind == "Xcode build")
        return at("build") && holdsXcodeProject(project);

    // The kinds from here on belong to fixed places in the home folder. With home /home/u the
    // shared cache must be /home/u/.gradle/caches with project /home/u/.gradle, and check still
    // demands an active grant around both.
    const std::string home = grants_.home();
    if (kind == "Gradle shared cache")
        return project == home + "/.gradle" && at("caches");
    if (kind == "Gradle downloads")
        return project == home + "/.gradle" && at("wrapper/dists");
    if (kind == "Dart pub cache")
        return project == home && at(".pub-cache");

    // Direct children only: DerivedData/App passes, DerivedData/App/Build does not, as its parent
    // is not the project.
    const bool derivedChild =
        project == home + "/Library/Developer/Xcode/DerivedData" && bn::splitParent(folder.path).first == project;
    // Here the evidence lies in the folder to be removed, not in its project.
    if (kind == "Xcode DerivedData")
        return derivedChild && isRegularFile(folder.path + "/info.plist") && isDirectory(folder.path + "/Build");
    if (kind == "Xcode shared cache") {
        // No contents are looked at for these, so the fixed names and the place are what allows
        // them.
        static constexpr std::array shared = {"ModuleCache.noindex", "CompilationCache.noindex",
                                              "SDKStatCaches.noindex", "SymbolCache.noindex"};
        const std::string last = bn::splitParent(folder.path).second;
        if (!derivedChild)
            return false;
        for (const char* name : shared)
            if (last == name)
                return true;
        return false;
    }
    return false;
}

}  // namespace bnhost
