#include "host/src/library/ScanProgressReporter.h"

#include <algorithm>
#include <chrono>

#include "protocol/DesktopMethods.h"

namespace bnhost {

ScanProgressReporter::ScanProgressReporter(std::string session, Send send, Clock clock)
    : session_(std::move(session)),
      send_(std::move(send)),
      clock_(std::move(clock))
{
    if (!clock_)
        clock_ = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
}

void ScanProgressReporter::report(const std::string& path)
{
    ++checked_;
    // Newest first, no repeats (the list never holds one path twice); the
    // strings are rotated in place so a report allocates nothing once the
    // three slots have grown.
    auto slot = std::find(paths_.begin(), paths_.end(), path);
    if (slot == paths_.end()) {
        if (paths_.size() < kKeptPaths)
            paths_.emplace_back();
        slot = paths_.end() - 1;
        slot->assign(path);
    }
    std::rotate(paths_.begin(), slot, slot + 1);
    const double now = clock_();
    if (!sentAny_ || now - last_ >= kInterval) {
        sentAny_ = true;
        last_ = now;
        if (send_)
            send_(progress());
    }
}

void ScanProgressReporter::finish()
{
    if (send_)
        send_(progress());
}

}  // namespace bnhost
