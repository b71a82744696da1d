/*
 * Decides whether a path belongs to the operating system, by tests whose order matters. Unclean
 * paths are refused first, then exact names and the user's own mount roots. Volumes below
 * /run/media/USER are let through before the tree list is read, because its /run entry would
 * otherwise claim them.
 */
#include "host/src/storage/SystemFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

#include "base/Paths.h"

namespace bnhost {

namespace {

// Compared by equality only: /home is refused, /home/ann is not.
constexpr std::array<std::string_view, 9> kExact = {"/",      "/home",    "/media",   "/mnt",        "/run/media",
                                                    "/Users", "/Volumes", "/private", "/private/var"};
constexpr std::array<std::string_view, 18> kTrees = {
    "/etc",  "/proc",   "/sys",     "/run",         "/boot",           "/usr",
    "/bin",  "/sbin",   "/dev",     "/var/lib",     "/var/log",        "/var/cache",
    "/snap", "/System", "/Library", "/private/etc", "/private/var/db", "/private/var/root"};

// `path` and `folder` are clean absolute paths, so a plain prefix test at a
// component boundary decides it.
bool under(std::string_view path, std::string_view folder)
{
    // The boundary test keeps /usrdata out of /usr, while /usr/share is in it.
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

// A volume the desktop mounted for the user: /run/media/USER/NAME or below.
bool userVolume(std::string_view path, std::string_view user)
{
    // Such a name would make the prefix below stand for some other folder, so it earns no
    // exemption.
    if (user.empty() || user.find('/') != std::string_view::npos || user == "." || user == "..")
        return false;
    const std::string mounts = "/run/media/" + std::string(user);
    return bn::isStrictlyInside(path, mounts);
}

}  // namespace

bool isSystemFolder(std::string_view path) { return isSystemFolder(path, accountName()); }

bool isSystemFolder(std::string_view path, std::string_view user)
{
    if (!bn::isCleanAbsolutePath(path))
        return true;
    for (const std::string_view folder : kExact)
        if (path == folder)
            return true;
    // The mount root is refused, yet /media/ann/DISK passes, since /media is in no tree.
    if (!user.empty() && (path == "/media/" + std::string(user) || path == "/run/media/" + std::string(user)))
        return true;
    if (userVolume(path, user))
        return false;
    for (const std::string_view tree : kTrees)
        if (under(path, tree))
            return true;
    // /lib, /lib32, /lib64, /libexec, ... and everything inside them.
    return path.substr(1).starts_with("lib");
}

const std::string& accountName()
{
    // Looked up once per process; the name is copied because getpwuid may reuse its storage.
    static const std::string name = [] {
        if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name && entry->pw_name[0])
            return std::string(entry->pw_name);
        const char* user = std::getenv("USER");
        return std::string(user ? user : "");
    }();
    return name;
}

}  // namespace bnhost
