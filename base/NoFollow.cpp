/*
 * Opens files and folders while refusing symbolic links anywhere in the path. One openat2 call
 * does the whole lookup in the kernel; where that call is unavailable, the path is opened one
 * component at a time, each from the descriptor before it. On failure the result is an invalid
 * descriptor and errno tells why.
 */
#include "base/NoFollow.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/Paths.h"

namespace bn::fs {

namespace {

// Kernels before 5.6 lack openat2; some sandboxes refuse unknown calls with
// EPERM. Either way the open is done again without it.
bool openat2Missing(int error) { return error == ENOSYS || error == E2BIG || error == EPERM; }

}  // namespace

UniqueFd walkNoLinks(int dirfd, const std::string& relative, int flags)
{
    const std::vector<std::string_view> parts = pathComponents(relative);
    UniqueFd current;
    int base = dirfd;
    if (!relative.empty() && relative.front() == '/') {
        current = UniqueFd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!current.valid())
            return {};
        base = current.get();
    }
    // Reached for "" and "/", which leave no last component to open.
    if (parts.empty())
        return UniqueFd(::openat(base, ".", flags | O_CLOEXEC));
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string part(parts[i]);
        // O_NOFOLLOW guards just the last component of a call, hence one component per call. With
        // O_PATH a link itself could be opened; O_DIRECTORY turns that into ENOTDIR.
        UniqueFd next(::openat(base, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid())
            return {};
        current = std::move(next);
        base = current.get();
    }
    const std::string last(parts.back());
    return UniqueFd(::openat(base, last.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
}

UniqueFd openNoLinks(int dirfd, const std::string& relative, int flags)
{
    // A NUL would end the path early in the system call.
    if (relative.find('\0') != std::string::npos) {
        errno = EINVAL;
        return {};
    }
    const bool absolute = !relative.empty() && relative.front() == '/';
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    // RESOLVE_BENEATH refuses absolute paths, so it is set for relative ones alone.
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | (absolute ? 0 : RESOLVE_BENEATH);
    // openat2 fails with ENOENT on an empty path.
    const char* target = relative.empty() ? "." : relative.c_str();
    const long fd = ::syscall(SYS_openat2, dirfd, target, &how, sizeof how);
    if (fd >= 0)
        return UniqueFd(static_cast<int>(fd));
    // Other errors, such as ELOOP for a link, are final.
    if (!openat2Missing(errno))
        return {};
    return walkNoLinks(dirfd, relative, flags);
}

UniqueFd openFolderNoLinks(const std::string& path) { return openNoLinks(AT_FDCWD, path, O_RDONLY | O_DIRECTORY); }

UniqueFd openFolderBelow(int dirfd, const std::string& relative)
{
    return openNoLinks(dirfd, relative, O_RDONLY | O_DIRECTORY);
}

}  // namespace bn::fs
