#include "Watchdog.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace hostctl {

Watchdog::Watchdog(Clock::time_point deadline, int status)
    : deadline_(deadline),
      status_(status),
      thread_([this] { watch(); })
{}

Watchdog::~Watchdog()
{
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void Watchdog::watch()
{
    std::unique_lock lock(mutex_);
    if (wake_.wait_until(lock, deadline_, [this] { return done_; }))
        return;
    // Every output line is flushed as it is printed; push out whatever part
    // of one may still sit in the C buffer, then leave without running any
    // destructor (the main thread may be blocked inside one).
    std::fflush(stdout);
    static const char note[] = "brightnook-hostctl: timed out\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, note, std::strlen(note));
    ::_exit(status_);
}

}  // namespace hostctl
