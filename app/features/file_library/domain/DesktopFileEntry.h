#pragma once
// One file or application (AppImage) of the desktop library, as the host
// describes it in an entry map (protocol::LibraryEntry keys). Immutable;
// shared between scans, screens and caches.
#include <QDateTime>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/core/utils/Result.h"
#include "engine/Value.h"

namespace bn {

namespace library_error_text {
inline constexpr const char* invalidEntry = "Invalid desktop entry";
inline constexpr const char* invalidIndex = "Invalid library index";
inline constexpr const char* repeatedEntry = "Repeated library entry";
}  // namespace library_error_text

// One value of an entry or scan map as a reader found it: absent, null, a
// bool, an integer, a number with a fraction, a text, or something else (a
// list, a map or bytes, known only as such). The records' rules are written
// once over these, whether the map was decoded as a value or read straight
// from the reply's bytes.
struct LibraryOtherValue {};
using LibraryScalar =
    std::variant<std::monostate, std::nullptr_t, bool, std::int64_t, double, std::string, LibraryOtherValue>;
LibraryScalar libraryScalar(const engine::Value& value);

// The values of an entry map's keys, in protocol::entry_key order; a key
// given twice counts with its first value, as a map lookup finds it.
struct DesktopEntryFields {
    std::array<LibraryScalar, 15> values;

    // The slot of a key; nullopt for a key no entry has.
    static std::optional<std::size_t> slotOf(std::string_view key);
    // Whether the slot still waits for its first value.
    bool open(std::size_t slot) const { return std::holds_alternative<std::monostate>(values[slot]); }
};

struct DesktopFileEntry {
    std::string root;  // the granted folder the item was found under
    std::string path;  // strictly inside root; the entry's identity in the app
    std::string name;
    std::int64_t bytes = 0;
    std::string identity;  // the host's identity of the item's state on disk
    std::string stamp;     // change stamp
    std::string fileId;    // equal for hard links of one file
    QDateTime created;     // in UTC (shown in local time)
    QDateTime modified;
    std::optional<QDateTime> opened;
    bool app = false;
    std::int64_t links = 1;
    bool canTrash = false;
    bool complete = false;
    std::string area = "files";  // "downloads" inside the Downloads folder

    // The entry map in key order; "opened" only when known.
    engine::Value toJson() const;
    // Type errors for a missing or mistyped key, the format error "Invalid
    // desktop entry" for values outside the rules.
    static Result<DesktopFileEntry> fromMap(const engine::Value& map);
    // The same rules over the fields of a map (its texts are taken over).
    static Result<DesktopFileEntry> fromFields(DesktopEntryFields&& fields);

    // Not opened, created or modified within `days` days before `now`;
    // false when `opened` is unknown or later than `now`.
    bool inactive(int days, const QDateTime& now) const;
    // The same with `now` and the cutoff (now less the days) as ms since
    // 1970, worked out once for a whole scan.
    bool inactive(std::int64_t cutoffMs, std::int64_t nowMs) const;
    // Opened and modified before the cutoff, yet created after it: an old
    // item copied or restored here lately, which inactive() leaves out.
    bool createdLately(int days, const QDateTime& now) const;
};

// A number of an entry or scan map read as a whole number (cut toward zero);
// nullopt for anything else, NaN and numbers beyond 64 bits included.
std::optional<std::int64_t> libraryWholeNumber(const engine::Value& value);
std::optional<std::int64_t> libraryWholeNumber(const LibraryScalar& value);

}  // namespace bn
