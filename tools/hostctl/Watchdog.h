#pragma once
// The last word on --timeout: a thread of its own that ends the process with
// status 3 once the deadline has passed, whatever the main thread is doing
// (reading input, waiting in the event loop, joining the bridge's worker or
// tearing Qt down). The driver's own checks normally end a late run first and
// more gracefully; this one also covers everything around them.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace hostctl {

class Watchdog {
public:
    using Clock = std::chrono::steady_clock;

    // Starts watching: at `deadline` the process writes a note to standard
    // error and ends with `status`, unless the watchdog was destroyed first.
    Watchdog(Clock::time_point deadline, int status);
    // Stands the watchdog down and joins its thread.
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    void watch();

    const Clock::time_point deadline_;
    const int status_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace hostctl
