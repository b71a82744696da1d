#pragma once
// This process's own share of the removal turn. The turn itself (see
// RemovalJournal) is a lock on the data folder that every copy using that
// folder shares; the thread that removes holds this as well, so that a
// termination signal can wait for the removal this process has in progress
// and for nobody else's.
#include <functional>
#include <mutex>
#include <optional>

namespace bnhost {

class OwnRemoval {
public:
    // Waits while another thread of this process holds it. nullopt once the
    // process is ending, or when `stopped` says so while it waits.
    static std::optional<OwnRemoval> begin(const std::function<bool()>& stopped = {});

    // For the thread that ends the process: from now on no removal begins and
    // every wait for a turn or an item gives up; returns once the removal in
    // progress in this process (if any) is done, and keeps the share until
    // the process is gone.
    static void endAll();

    // Whether endAll was called: waits check it and give up.
    static bool ending();

    // Takes an exclusive flock on `fd`, retrying every 10 ms for about a
    // minute while another process holds it. 0 once locked; EWOULDBLOCK when
    // it gave up (the wait ran out, `stopped` said so, or the process is
    // ending); any other errno as the lock call answered it.
    static int waitForLock(int fd, const std::function<bool()>& stopped);

private:
    explicit OwnRemoval(std::unique_lock<std::timed_mutex> held) : held_(std::move(held)) {}

    std::unique_lock<std::timed_mutex> held_;
};

}  // namespace bnhost
