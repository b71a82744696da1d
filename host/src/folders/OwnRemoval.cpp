#include "host/src/folders/OwnRemoval.h"

#include <sys/file.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

namespace bnhost {

namespace {

// Another copy holds a lock for one item at a time; a folder of many files
// may take a while to delete.
constexpr int kLockAttempts = 6000;  // of 10 ms each

std::timed_mutex& share()
{
    static std::timed_mutex mutex;
    return mutex;
}

std::atomic<bool>& endingFlag()
{
    static std::atomic<bool> flag{false};
    return flag;
}

}  // namespace

std::optional<OwnRemoval> OwnRemoval::begin(const std::function<bool()>& stopped)
{
    std::unique_lock<std::timed_mutex> held(share(), std::defer_lock);
    while (!held.try_lock_for(std::chrono::milliseconds(10))) {
        if (ending() || (stopped && stopped()))
            return std::nullopt;
    }
    if (ending())
        return std::nullopt;
    return OwnRemoval(std::move(held));
}

void OwnRemoval::endAll()
{
    endingFlag().store(true);
    // Never unlocked: the process ends while it holds the share.
    share().lock();
}

bool OwnRemoval::ending() { return endingFlag().load(); }

int OwnRemoval::waitForLock(int fd, const std::function<bool()>& stopped)
{
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return 0;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return errno;
        if ((stopped && stopped()) || ending())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return EWOULDBLOCK;
}

}  // namespace bnhost
