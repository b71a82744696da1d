#pragma once
// The arguments of "libraryTrash" and "libraryDeletePermanently".
#include <cstdint>
#include <optional>

#include "engine/Value.h"
#include "protocol/SentLibraryEntry.h"

namespace protocol {

namespace removal_key {
inline constexpr const char* entry = "entry";
inline constexpr const char* days = "days";
inline constexpr const char* unknown = "unknown";
inline constexpr const char* keeper = "keeper";
}  // namespace removal_key

struct LibraryRemoval {
    SentLibraryEntry entry;            // empty (not a map) when absent or not a map
    std::optional<std::int64_t> days;  // "days" when an integer
    std::optional<bool> unknown;       // "unknown" when a boolean
    // "keeper" when present and not null; the host refuses one that is not a map.
    std::optional<SentLibraryEntry> keeper;

    // Never fails: a key that is missing or of another type is left empty
    // (but for "keeper", see above).
    static LibraryRemoval fromValue(const engine::Value& arguments);
};

}  // namespace protocol
