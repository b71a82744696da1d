/*
 * Creates a path one prefix at a time, then checks what stands at its end.
 */
#include "base/Folders.h"

#include <sys/stat.h>

#include <cerrno>

namespace bn::fs {

bool makeFolders(const std::string& path, mode_t mode)
{
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    // "/a/b" gives "/a", then "/a/b". Starting at 1 keeps a leading slash from giving an empty
    // prefix, and prefixes ending in a slash, as in "a//b", are skipped.
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string prefix = path.substr(0, end);
        if (prefix.back() != '/' && ::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST)
            return false;
        if (end == std::string::npos)
            break;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

}  // namespace bn::fs
