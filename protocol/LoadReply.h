#pragma once
// The reply of "load": the folder grants and, when one is stored, the last
// folder scan document.
#include <optional>
#include <vector>

#include "engine/Value.h"
#include "protocol/Decoded.h"
#include "protocol/Location.h"

namespace protocol {

namespace load_key {
inline constexpr const char* locations = "locations";
inline constexpr const char* scan = "scan";
}  // namespace load_key

struct LoadReply {
    std::vector<Location> locations;
    std::optional<engine::Value> scan;  // the folder scan document as stored; absent when none

    // {"locations": [...], "scan": ...}; "scan" only when present.
    engine::Value toValue() const;
    // The reply must be a map with a "locations" list of locations; "scan" is
    // taken as it is (its reader checks it).
    static Decoded<LoadReply> fromValue(const engine::Value& reply);
};

}  // namespace protocol
