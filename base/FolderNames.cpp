/*
 * Finds sub-folders by name in two passes over one open descriptor: the listing gathers every
 * matching name, then each match, in sorted order, is checked to be a real folder.
 */
#include "base/FolderNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "base/FolderListing.h"
#include "base/NoFollow.h"
#include "base/Paths.h"

namespace bn::fs {

namespace {

// Only A to Z change, whatever the locale; the bytes of a non-ASCII letter stay, so "É" and "é"
// differ in UTF-8.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal takes no end for `b` and would read past a
    // shorter one.
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

std::vector<std::string> foldersNamedIgnoringCase(const std::string& folder, std::string_view name)
{
    std::vector<std::string> found;
    UniqueFd fd = openFolderNoLinks(folder);
    if (!fd.valid())
        return found;
    const int dirFd = fd.get();
    std::vector<std::string> names;
    (void)visitFolder(dirFd, [&](std::string_view entry, unsigned char) {
        if (equalsIgnoringAsciiCase(entry, name))
            names.emplace_back(entry);
        return true;
    });
    // "Projects" comes before "projects", since 'P' is 0x50 and 'p' is 0x70.
    std::sort(names.begin(), names.end());
    for (const std::string& child : names) {
        struct stat st {};
        // Asked of the file system because the listing's type may be DT_UNKNOWN.
        if (::fstatat(dirFd, child.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
            found.push_back(joinPath(folder, child));
    }
    return found;
}

}  // namespace bn::fs
