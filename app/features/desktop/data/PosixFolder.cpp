/*
 * Opens and inspects folders by descriptor without following symbolic links. Both open functions
 * try the openat2 system call first, which lets the kernel enforce the rule over the whole path,
 * and fall back to plain opens only when that call is unavailable. UniqueFd owns the resulting
 * descriptor and closes it.
 */
#include "app/features/desktop/data/PosixFolder.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace bn::posix {

namespace {

// O_NOFOLLOW covers only the last component of a path; links in earlier components are handled by
// the resolve flags or by the fallbacks.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// -1 with errno ENOSYS when the kernel has no openat2.
int openat2NoLinks(int dirFd, const char* path, std::uint64_t resolve)
{
    // Zeroed because the kernel rejects nonzero values in fields that do not apply, such as a mode
    // without file creation.
    struct open_how how {};
    how.flags = kFolderFlags;
    how.resolve = resolve;
    return static_cast<int>(syscall(SYS_openat2, dirFd, path, &how, sizeof how));
}

// Kernels before 5.6 lack openat2; some sandboxes refuse unknown calls with
// EPERM. Either way the open is done again without it.
bool openat2Missing(int error)
{
    // E2BIG means that the kernel knows openat2 but not a nonzero field of the structure it was
    // given.
    return error == ENOSYS || error == E2BIG || error == EPERM;
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    // Without the self test, a self-move would close the descriptor and then keep its stale
    // number.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

UniqueFd::~UniqueFd()
{
    if (fd_ >= 0)
        ::close(fd_);
}

UniqueFd openFolderNoLinks(const std::string& path)
{
    int fd = openat2NoLinks(AT_FDCWD, path.c_str(), RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS);
    // Any other error, such as ELOOP for a link, is the final answer and must not lead to a second
    // attempt.
    if (fd >= 0 || !openat2Missing(errno))
        return UniqueFd(fd);
    // Older kernels: check the resolution first, then open the last component
    // without following it.
    const auto resolved = resolvedPath(path);
    if (!resolved) {
        return UniqueFd();
    }
    if (*resolved != path) {
        // Sets the same errno that openat2 gives for a link, so callers see one code on either
        // route.
        errno = ELOOP;
        return UniqueFd();
    }
    return UniqueFd(::open(path.c_str(), kFolderFlags));
}

UniqueFd openFolderBelow(int dirFd, const char* relative)
{
    int fd = openat2NoLinks(dirFd, relative, RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH);
    if (fd >= 0 || !openat2Missing(errno))
        return UniqueFd(fd);
    // Older kernels: one component at a time, none followed.
    UniqueFd current(::openat(dirFd, ".", kFolderFlags));
    std::string rel(relative);
    std::size_t start = 0;
    // For "a/b" this opens ".", then "a" below it, then "b" below that. Each child is opened
    // before the assignment closes its parent, and a failed open ends the loop with an invalid
    // descriptor.
    while (current.valid() && start < rel.size()) {
        std::size_t end = rel.find('/', start);
        if (end == std::string::npos)
            end = rel.size();
        const std::string part = rel.substr(start, end - start);
        current = UniqueFd(::openat(current.get(), part.c_str(), kFolderFlags));
        start = end + 1;
    }
    return current;
}

bool statAt(int dirFd, const char* name, struct stat& st)
{
    return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool isRegularAt(int dirFd, const char* name)
{
    struct stat st {};
    return statAt(dirFd, name, st) && S_ISREG(st.st_mode);
}

bool isFolderAt(int dirFd, const char* name)
{
    struct stat st {};
    return statAt(dirFd, name, st) && S_ISDIR(st.st_mode);
}

std::optional<std::string> resolvedPath(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::nullopt;
    std::string out(resolved);
    // With a null buffer, realpath allocates the result with malloc, so it must be released with
    // free.
    std::free(resolved);
    return out;
}

}  // namespace bn::posix
