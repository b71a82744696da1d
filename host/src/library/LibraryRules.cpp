/*
 * Answers questions about names and paths by matching them against fixed tables, and turns a
 * grant's folder and kind into the roots to search. The name tests and safeScope work on text
 * alone, while HomeLayout::read asks the base helpers about the home folder. Its result is then
 * passed to fileRoots and appRoots, which only select from it.
 */
#include "host/src/library/LibraryRules.h"

#include <algorithm>
#include <array>

#include "base/FolderNames.h"
#include "base/Paths.h"
#include "base/ResolvedPath.h"
#include "base/UserFolders.h"
#include "host/src/storage/SystemFolders.h"

namespace bnhost::library {

namespace {

constexpr std::array<std::string_view, 9> kIgnored = {"Library", "Applications", "System", "node_modules", "Pods",
                                                      "build",   "vendor",       "target", "dist"};
// Entries need lower case and no dot, because isPackageName looks them up with the result of
// lowerExtension.
constexpr std::array<std::string_view, 12> kPackageExtensions = {
    "app",       "bundle",      "framework", "photoslibrary", "photolibrary", "musiclibrary",
    "xcodeproj", "xcworkspace", "xcarchive", "band",          "logicx",       "fcpxbundle"};
constexpr std::array<std::string_view, 10> kMarkers = {
    "pubspec.yaml", "settings.gradle", "settings.gradle.kts", "build.gradle", "build.gradle.kts", "package.json",
    "Cargo.toml",   "go.mod",          "pyproject.toml",      "pom.xml"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool endsWith(std::string_view name, std::string_view suffix)
{
    // The size test must come first: for a shorter name the subtraction would wrap around and
    // substr would throw.
    return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

}  // namespace

bool isIgnoredName(std::string_view name) { return contains(kIgnored, name); }

std::string lowerExtension(std::string_view name)
{
    // Only the last dot counts: "a.tar.gz" gives "gz", ".app" gives "app", and "name." gives an
    // empty string.
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    std::string ext(name.substr(dot + 1));
    // Changes only ASCII letters ('A' is 65, 65 + 32 is 'a'), so the bytes of UTF-8 characters
    // stay intact whatever the locale.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return ext;
}

bool isPackageName(std::string_view name)
{
    const std::string ext = lowerExtension(name);
    return !ext.empty() && contains(kPackageExtensions, ext);
}

bool isProjectMarker(std::string_view name) { return contains(kMarkers, name); }

bool isProjectSuffixName(std::string_view name)
{
    // Case matters here, unlike in isPackageName: "X.XCODEPROJ" is a package name but has no
    // project suffix.
    return endsWith(name, ".xcodeproj") || endsWith(name, ".xcworkspace");
}

HomeLayout HomeLayout::read(const std::string& home)
{
    HomeLayout layout;
    layout.home = home;
    const bn::fs::UserFolders folders = bn::fs::UserFolders::read(home);
    layout.fileRoots = folders.distinct();
    layout.appRoots = bn::fs::foldersNamedIgnoringCase(home, "Applications");
    // Stays empty without a download folder; if resolving fails, the path is kept as it was read.
    if (const auto& downloads = folders[bn::fs::UserFolder::download])
        layout.downloads = bn::fs::resolvedPath(*downloads).value_or(*downloads);
    return layout;
}

std::vector<std::string> fileRoots(const std::string& folder, const std::string& kind, const HomeLayout& home)
{
    // Must precede the next test, or a "files" grant of the home would return the whole home
    // instead of its standard folders.
    if ((kind == "developer" || kind == "files") && folder == home.home)
        return home.fileRoots;
    if (kind == "files" || kind == "downloads")
        return {folder};
    return {};
}

std::vector<std::string> appRoots(const std::string& folder, const std::string& kind, const HomeLayout& home)
{
    // A developer grant below the home contributes no application roots.
    if (kind == "developer")
        return folder == home.home ? home.appRoots : std::vector<std::string>{};
    if (kind == "applications")
        return {folder};
    return {};
}

bool safeScope(std::string_view path, std::string_view home)
{
    if (isSystemFolder(path))
        return false;
    // The home's Library folder and everything under it.
    if (!home.empty() && path.starts_with(home)) {
        const std::string_view rest = path.substr(home.size());
        const std::string_view library = home.back() == '/' ? "Library" : "/Library";
        // The match must end at a component border: with home "/home/u", "/home/u/Library/x" is
        // refused but "/home/u/Library2" is not.
        if (rest.starts_with(library) && (rest.size() == library.size() || rest[library.size()] == '/'))
            return false;
    }
    return true;
}

}  // namespace bnhost::library
