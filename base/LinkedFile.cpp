/*
 * Looks at a path without following it, to find a link's target or its text.
 */
#include "base/LinkedFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include "base/ResolvedPath.h"

namespace bn::fs {

std::optional<std::string> fileToReplace(const std::string& path)
{
    struct stat st {};
    // A path that cannot be examined, such as a file not yet created, is returned as it is.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    return resolvedPath(path);
}

std::string linkText(const std::string& path)
{
    char buffer[4096];
    const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace bn::fs
