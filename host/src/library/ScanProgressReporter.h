#pragma once
// Progress of one library scan: counts the reported items, keeps the three
// most recent paths (newest first, no repeats) and sends its progress for
// the first item, then at most one per
// 0.12 s, and a last one, unthrottled, from finish().
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "protocol/ScanProgress.h"

namespace bnhost {

class ScanProgressReporter {
public:
    using Send = std::function<void(const protocol::ScanProgress& progress)>;
    // Seconds on a monotonic clock.
    using Clock = std::function<double()>;
    static constexpr double kInterval = 0.12;
    static constexpr std::size_t kKeptPaths = 3;

    // `send` may be empty (no progress wanted); `clock` defaults to the
    // steady clock.
    ScanProgressReporter(std::string session, Send send, Clock clock = {});

    void report(const std::string& path);
    // Sends the last progress (the walk ended, completed or stopped).
    void finish();

    std::int64_t checked() const { return checked_; }
    const std::vector<std::string>& paths() const { return paths_; }
    protocol::ScanProgress progress() const { return {session_, checked_, paths_}; }

private:
    std::string session_;
    Send send_;
    Clock clock_;
    std::int64_t checked_ = 0;
    std::vector<std::string> paths_;
    bool sentAny_ = false;
    double last_ = 0;
};

}  // namespace bnhost
