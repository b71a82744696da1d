/*
 * Tells AppImages by name first and by three content bytes only when the name does not settle it.
 * The path form opens the parent folder and hands over to the descriptor form.
 */
#include "host/src/library/AppImage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/Fd.h"
#include "base/FolderNames.h"
#include "base/NoFollow.h"
#include "base/Paths.h"

namespace bnhost::library {

namespace {

constexpr std::string_view kSuffix = ".AppImage";

}  // namespace

bool hasAppImageSuffix(std::string_view name)
{
    // The strict ">" keeps a file named just ".AppImage" from matching, so cutting the suffix off
    // a match never leaves an empty identifier: "Foo.appimage" gives "Foo".
    return name.size() > kSuffix.size()
           && bn::fs::equalsIgnoringAsciiCase(name.substr(name.size() - kSuffix.size()), kSuffix);
}

bool isAppImage(int dirFd, const std::string& name)
{
    if (hasAppImageSuffix(name))
        return true;
    // O_NOATIME is refused (EPERM) for a file of another user; reading it
    // anyway would move its access time, so it is not read at all.
    const bn::fs::UniqueFd fd(
        ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_NOATIME | O_CLOEXEC));
    if (!fd.valid())
        return false;
    unsigned char marks[3] = {};
    // A file shorter than 11 bytes gives a short read and does not match.
    if (::pread(fd.get(), marks, sizeof marks, 8) != static_cast<ssize_t>(sizeof marks))
        return false;
    return marks[0] == 'A' && marks[1] == 'I' && (marks[2] == 0x01 || marks[2] == 0x02);
}

bool isAppImage(const std::string& path)
{
    const auto [folder, name] = bn::splitParent(path);
    const bn::fs::UniqueFd dir = bn::fs::openNoLinks(AT_FDCWD, folder, O_PATH | O_DIRECTORY);
    return dir.valid() && isAppImage(dir.get(), name);
}

std::string appImageIdentifier(std::string_view name)
{
    return std::string(hasAppImageSuffix(name) ? name.substr(0, name.size() - kSuffix.size()) : name);
}

}  // namespace bnhost::library
