#pragma once
// One event of the scan progress channel: {"session", "checked", "paths"}.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Value.h"

namespace protocol {

struct ScanProgress {
    std::string session;
    std::int64_t checked = 0;        // items reported so far
    std::vector<std::string> paths;  // the most recent, newest first

    bool operator==(const ScanProgress&) const = default;
    // The event map, keys in progress_key order.
    engine::Value toValue() const;
};

}  // namespace protocol
