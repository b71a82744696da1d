#pragma once
// "librarySaveWalk": the library index stored from the entries of the host's
// walk `session`, with the groups and flags the app has added since. The app
// sends it instead of "librarySave" when its scan holds exactly the entries
// that walk answered, so the entries do not cross the channel again; the
// host keeps the walk's entries for this until the next walk, removal or
// load, or until it stores them with "duplicatesChecked" true (a
// comparison's groups, the last change a walk sees).
//
//   arguments {"session", "groups", "scannedAt", "duplicatesChecked", "skipped", "complete"}
//             (the library scan document's keys, without "version" and "entries")
//   reply     true when stored; false when the host holds no walk of that
//             session (nothing written: the app sends the whole document)
//
// "scannedAt" is milliseconds since 1970, from just after 1970 to the end of
// the year 9999; "skipped" counts items, never below zero. A request with
// either out of range is refused as a whole.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Value.h"
#include "protocol/Decoded.h"

namespace protocol {

namespace walk_save_key {
inline constexpr const char* session = "session";
}  // namespace walk_save_key

// The last millisecond of the year 9999.
inline constexpr std::int64_t kLatestScannedAt = 253402300799999;

struct LibraryWalkSave {
    std::string session;
    std::vector<std::vector<std::string>> groups;
    std::int64_t scannedAt = 0;
    bool duplicatesChecked = false;
    std::int64_t skipped = 0;
    bool complete = false;

    // "scannedAt" and "skipped" within their ranges.
    bool inRange() const;

    engine::Value toValue() const;
    static Decoded<LibraryWalkSave> fromValue(const engine::Value& arguments);
};

}  // namespace protocol
