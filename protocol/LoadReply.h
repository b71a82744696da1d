#pragma once
// The reply of "load": the folder grants and, when one is stored, the last
// folder scan document. "libraryLoad" answers the same keys, the scan being
// the library's, and with "notice" while the host has something to tell
// about removals an earlier run left (one English sentence).
#include <optional>
#include <string>
#include <vector>

#include "engine/Value.h"
#include "protocol/Decoded.h"
#include "protocol/Location.h"

namespace protocol {

namespace load_key {
inline constexpr const char* locations = "locations";
inline constexpr const char* scan = "scan";
inline constexpr const char* notice = "notice";
}  // namespace load_key

struct LoadReply {
    std::vector<Location> locations;
    std::optional<engine::Value> scan;  // the folder scan document as stored; absent when none
    std::optional<std::string> notice;  // one sentence for the user; absent when none

    // {"locations": [...], "scan": ..., "notice": ...}; "scan" and "notice"
    // only when present.
    engine::Value toValue() const;
    // The reply must be a map with a "locations" list of locations; "scan" is
    // taken as it is (its reader checks it); "notice", when there, is text.
    static Decoded<LoadReply> fromValue(const engine::Value& reply);
};

}  // namespace protocol
