#pragma once
// The fixed rules of the desktop library: the folder names the walk never
// enters, the extensions that mark packages, the project markers, the file
// and application roots each grant kind contributes, and the system
// locations that are never offered (safeScope).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bnhost::library {

// Folder names the file walk never enters (exact, case-sensitive).
bool isIgnoredName(std::string_view name);
// The extension of the last component in lower case ("" when none).
std::string lowerExtension(std::string_view name);
// Folders with these extensions are packages: never entered as folders, never
// items of the file side. Linux has no package flag of its own; this list is
// the whole test.
bool isPackageName(std::string_view name);
// A name that makes its folder a software project ("package.json", ...).
bool isProjectMarker(std::string_view name);
// A name whose suffix makes its folder a project (".xcodeproj", ".xcworkspace").
bool isProjectSuffixName(std::string_view name);

// What the library takes from the home folder: its standard folders (the
// XDG user folders, the file roots of a grant of the home folder), its
// Applications folders (the application roots of a home grant: every real
// folder named "Applications" in any letter case) and its Downloads folder
// with links resolved (the "downloads" area).
struct HomeLayout {
    std::string home;
    std::vector<std::string> fileRoots;
    std::vector<std::string> appRoots;
    std::optional<std::string> downloads;

    // Reads user-dirs.dirs from the configuration folder and lists the home.
    static HomeLayout read(const std::string& home);
};

// The file roots and application roots of a grant (folder path and kind).
std::vector<std::string> fileRoots(const std::string& folder, const std::string& kind, const HomeLayout& home);
std::vector<std::string> appRoots(const std::string& folder, const std::string& kind, const HomeLayout& home);

// False for the system folders of the host's one table (storage/SystemFolders)
// and for the home folder's "Library" folder with everything under it.
bool safeScope(std::string_view path, std::string_view home);

}  // namespace bnhost::library
