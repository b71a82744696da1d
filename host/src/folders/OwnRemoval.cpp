#include "host/src/folders/OwnRemoval.h"

#include <atomic>
#include <chrono>

namespace bnhost {

namespace {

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

}  // namespace bnhost
