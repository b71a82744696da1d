#include "base/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "base/Paths.h"

namespace bn::fs {

bool flockExclusively(int fd)
{
    // By the clock, not by attempts: on a busy machine the holder may be
    // waiting for the disk or the processor far longer than our sleeps.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    errno = EWOULDBLOCK;
    return false;
}

UniqueFd lockExclusively(int dirFd, const std::string& name, mode_t mode)
{
    UniqueFd lock(::openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!lock.valid() || flockExclusively(lock.get()))
        return lock;
    return UniqueFd();
}

UniqueFd lockFileOf(const std::string& path, mode_t mode)
{
    const auto [folder, name] = splitParent(path);
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid())
        return dir;
    return lockExclusively(dir.get(), name + ".lock", mode);
}

}  // namespace bn::fs
