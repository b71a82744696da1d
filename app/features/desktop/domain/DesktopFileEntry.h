#pragma once
// One file or application (AppImage) of the desktop library, as the host
// describes it in an entry map (protocol::LibraryEntry keys). Immutable;
// shared between scans, screens and caches.
#include <QDateTime>
#include <cstdint>
#include <optional>
#include <string>

#include "app/core/utils/Result.h"
#include "engine/Value.h"

namespace bn {

namespace library_error_text {
inline constexpr const char* invalidEntry = "Invalid desktop entry";
inline constexpr const char* invalidIndex = "Invalid library index";
inline constexpr const char* repeatedEntry = "Repeated library entry";
}  // namespace library_error_text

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

    // Not opened, created or modified within `days` days before `now`;
    // false when `opened` is unknown or later than `now`.
    bool inactive(int days, const QDateTime& now) const;
};

// A number of an entry or scan map read as a whole number (cut toward zero);
// nullopt for anything else, NaN and numbers beyond 64 bits included.
std::optional<std::int64_t> libraryWholeNumber(const engine::Value& value);

}  // namespace bn
