#include "host/src/library/HashedRead.h"

#include <fcntl.h>
#include <sys/xattr.h>

#include <cerrno>

#include "base/NoFollow.h"

namespace bnhost::library {

bn::fs::UniqueFd openForHash(const std::string& path)
{
    constexpr int flags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW;
    bn::fs::UniqueFd fd = bn::fs::openNoLinks(AT_FDCWD, path, flags | O_NOATIME);
    // O_NOATIME is refused (EPERM) for a file of another user.
    if (!fd.valid() && errno == EPERM)
        fd = bn::fs::openNoLinks(AT_FDCWD, path, flags);
    return fd;
}

std::optional<LibraryError> forkRefusal(int fd)
{
    const ssize_t size = ::fgetxattr(fd, kForkAttribute, nullptr, 0);
    if (size == 0)
        return std::nullopt;
    if (size < 0) {
        if (errno == ENODATA || errno == ENOTSUP)
            return std::nullopt;
        // A file the system does not let us read is unreadable, not forked.
        if (errno == EACCES || errno == EPERM)
            return LibraryError::unreadable;
    }
    return LibraryError::resourceFork;
}

std::string hexText(const unsigned char* bytes, unsigned length)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (unsigned i = 0; i < length; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0xF]);
    }
    return text;
}

}  // namespace bnhost::library
