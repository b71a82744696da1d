#include "host/src/storage/SystemFolders.h"

#include <array>
#include <vector>

#include "base/Paths.h"

namespace bnhost {

bool isSystemFolder(std::string_view path)
{
    static constexpr std::array<std::string_view, 5> exact = {"/", "/home", "/media", "/mnt", "/run/media"};
    static constexpr std::array<std::string_view, 10> trees = {"/etc", "/proc",    "/sys",     "/run",       "/boot",
                                                               "/usr", "/var/lib", "/var/log", "/var/cache", "/snap"};
    if (!bn::isCleanAbsolutePath(path))
        return true;
    for (const std::string_view folder : exact)
        if (path == folder)
            return true;
    for (const std::string_view tree : trees)
        if (path == tree || bn::isStrictlyInside(path, tree))
            return true;
    // /lib, /lib32, /lib64, /libexec, ... and everything inside them.
    const std::vector<std::string_view> parts = bn::pathComponents(path);
    return !parts.empty() && parts.front().starts_with("lib");
}

}  // namespace bnhost
