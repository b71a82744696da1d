#include "host/src/library/LibraryRules.h"

#include <algorithm>
#include <array>

#include "base/Paths.h"

namespace bnhost::library {

namespace {

constexpr std::array<std::string_view, 9> kIgnored = {"Library", "Applications", "System", "node_modules", "Pods",
                                                      "build",   "vendor",       "target", "dist"};
constexpr std::array<std::string_view, 12> kPackageExtensions = {
    "app",       "bundle",      "framework", "photoslibrary", "photolibrary", "musiclibrary",
    "xcodeproj", "xcworkspace", "xcarchive", "band",          "logicx",       "fcpxbundle"};
constexpr std::array<std::string_view, 10> kMarkers = {
    "pubspec.yaml", "settings.gradle", "settings.gradle.kts", "build.gradle", "build.gradle.kts", "package.json",
    "Cargo.toml",   "go.mod",          "pyproject.toml",      "pom.xml"};
constexpr std::array<std::string_view, 6> kHomeFileRoots = {"Desktop",  "Documents", "Downloads",
                                                            "Pictures", "Movies",    "Music"};

// Refused exactly.
constexpr std::array<std::string_view, 9> kRefusedPaths = {"/",     "/Users", "/Volumes", "/private",  "/private/var",
                                                           "/home", "/media", "/mnt",     "/run/media"};
// Refused with everything under them.
// (/lib* is tested apart.)
constexpr std::array<std::string_view, 18> kRefusedTrees = {
    "/System", "/Library", "/usr", "/bin", "/sbin", "/dev",     "/private/etc", "/private/var/db", "/private/var/root",
    "/etc",    "/proc",    "/sys", "/run", "/boot", "/var/lib", "/var/log",     "/var/cache",      "/snap"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool under(std::string_view path, std::string_view folder)
{
    return path == folder
           || (path.size() > folder.size() && path.substr(0, folder.size()) == folder && path[folder.size()] == '/');
}

bool endsWith(std::string_view name, std::string_view suffix)
{
    return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

}  // namespace

bool isIgnoredName(std::string_view name) { return contains(kIgnored, name); }

std::string lowerExtension(std::string_view name)
{
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    std::string ext(name.substr(dot + 1));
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
    return endsWith(name, ".xcodeproj") || endsWith(name, ".xcworkspace");
}

std::vector<std::string> fileRoots(const std::string& folder, const std::string& kind, const std::string& home)
{
    const auto homeFolders = [&] {
        std::vector<std::string> roots;
        for (std::string_view name : kHomeFileRoots)
            roots.push_back(bn::joinPath(folder, name));
        return roots;
    };
    if (kind == "developer")
        return homeFolders();
    if (kind == "files")
        return folder == home ? homeFolders() : std::vector<std::string>{folder};
    if (kind == "downloads")
        return {folder};
    return {};
}

std::vector<std::string> appRoots(const std::string& folder, const std::string& kind)
{
    if (kind == "developer")
        return {bn::joinPath(folder, "Applications")};
    if (kind == "applications")
        return {folder};
    return {};
}

bool safeScope(std::string_view path, std::string_view home)
{
    if (contains(kRefusedPaths, path))
        return false;
    for (std::string_view tree : kRefusedTrees)
        if (under(path, tree))
            return false;
    // /lib, /lib32, /lib64, /libx32 and the like.
    if (path.substr(0, 4) == "/lib")
        return false;
    // The home's Library folder and everything under it.
    if (!home.empty() && path.starts_with(home)) {
        const std::string_view rest = path.substr(home.size());
        const std::string_view library = home.back() == '/' ? "Library" : "/Library";
        if (rest.starts_with(library) && (rest.size() == library.size() || rest[library.size()] == '/'))
            return false;
    }
    return true;
}

}  // namespace bnhost::library
