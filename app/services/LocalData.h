#pragma once
// LocalData: the one persisted record of the app (settings, protected item
// identifiers, scan history, cleanup totals) and its JSON document.
//
//   LocalData data = LocalData::defaults();
//   auto totals = data.cleanup.add(4096, 2, /*toTrash=*/true, 0);   // Result<CleanupProgress>
//   if (totals) data = data.copy({.cleanup = totals.value()});
//   std::string text = data.toJson().dump();                      // compact, fixed key order
//   Result<LocalData> back = LocalData::fromJson(nlohmann::json::parse(text));
//
// Records are plain values; controllers publish them as shared_ptr<const LocalData>.
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <vector>

#include "app/core/utils/Result.h"

namespace bn {

// Shown while the saved data could not be read at start-up.
inline QString localDataUnavailableText()
{
    return QStringLiteral("Saved protection is unavailable. Restart or retry in Settings.");
}
// Shown instead when the local state file at `path` exists but could not be
// read: it was kept as it is, and nothing is saved until it is fixed or gone.
inline QString localDataUnreadableText(const QString& path)
{
    return QStringLiteral(
               "The saved data file %1 could not be read, so saved protection and cleanup totals are "
               "not used; it was kept unchanged. Fix or remove it, then restart BrightNook.")
        .arg(path);
}
// Shown when the newest save failed.
inline QString localDataSaveFailedText()
{
    return QStringLiteral("Changes are active for this session. Saving failed.");
}

enum class ThemeMode { System, Light, Dark };
QString themeModeName(ThemeMode mode);  // "system", "light", "dark"
std::optional<ThemeMode> themeModeFromName(const QString& name);

// A UTC date and time with microseconds.
using UtcTime = std::chrono::sys_time<std::chrono::microseconds>;
UtcTime utcNow();
UtcTime toUtcTime(const QDateTime& dateTime);  // millisecond precision
QDateTime toQDateTime(UtcTime time);           // UTC, microseconds dropped
// "2024-05-01T09:30:00.000Z"; three more decimals only when the microseconds are not 0.
QString formatIsoUtc(UtcTime time);
// Reads "YYYY-MM-DD", optionally followed by "T" or " " and "HH:MM[:SS[.fraction]]"
// and a zone ("Z", "+HH:MM", "+HHMM", "+HH"); without a zone the time is local.
std::optional<UtcTime> parseIsoDateTime(const QString& text);

// The allowed large-file thresholds in bytes (10, 50, 100 and 500 MiB).
inline constexpr qint64 kDefaultMinimum = 52428800;
bool isAllowedMinimum(qint64 bytes);
inline constexpr int kMaxHistory = 20;

// Cumulative cleanup totals, each at least 0.
struct CleanupProgress {
    qint64 trashedBytes = 0;      // known bytes moved to the Trash
    qint64 trashedItems = 0;      // items moved to the Trash
    qint64 removedBytes = 0;      // known bytes removed permanently
    qint64 removedItems = 0;      // items removed permanently
    qint64 unknownSizeItems = 0;  // cleaned-up items of either kind whose size was unknown

    // New totals with a cleanup added. Fails with the argument error
    // "Cleanup amounts must be nonnegative and consistent" for a negative
    // amount, items < unknownSizeItems, bytes without items, or a total that
    // would overflow.
    Result<CleanupProgress> add(qint64 bytes, qint64 items, bool toTrash, qint64 unknownSizeItems) const;
    // New totals with a Trash move taken back. Fails with the argument error
    // "Cannot undo cleanup that was not recorded" when the amounts exceed the
    // Trash totals or the result would not be consistent (e.g. no items left
    // but bytes remaining), since such totals could not be read back.
    Result<CleanupProgress> undoTrash(qint64 bytes, qint64 items) const;
    // Each total >= 0, trashedItems + removedItems >= unknownSizeItems, and no
    // bytes without items (overflow-safe).
    bool isConsistent() const;

    nlohmann::ordered_json toJson() const;
    // Format errors "Invalid cleanup total" / "Inconsistent cleanup total".
    static Result<CleanupProgress> fromJson(const nlohmann::json& map);

    bool operator==(const CleanupProgress&) const = default;
};

// One completed scan.
struct ScanSummary {
    UtcTime date{};
    qint64 files = 0;             // files checked
    std::optional<qint64> bytes;  // bytes scanned, none when unknown

    nlohmann::ordered_json toJson() const;
    static Result<ScanSummary> fromJson(const nlohmann::json& map);

    bool operator==(const ScanSummary&) const = default;
};

// An insertion-ordered set of item identifiers.
class IdSet {
public:
    IdSet() = default;
    explicit IdSet(const QStringList& ids);  // a repeated id keeps its first position

    const QStringList& items() const { return items_; }
    bool contains(const QString& id) const { return index_.contains(id); }
    qsizetype size() const { return items_.size(); }
    bool isEmpty() const { return items_.isEmpty(); }

    // The ids followed by those of `ids` not yet present; empty ids are skipped.
    IdSet with(const QStringList& ids) const;
    // The ids without those of `ids`.
    IdSet without(const QStringList& ids) const;

    bool operator==(const IdSet& other) const { return items_ == other.items_; }

private:
    QStringList items_;
    QSet<QString> index_;
};

// Named changes for LocalData::copy; list them in this order:
//   data.copy({.cleanup = totals, .clearError = true});
struct LocalDataChanges {
    std::optional<CleanupProgress> cleanup;
    bool clearError = false;
    std::optional<bool> dailyRefresh;
    std::optional<QString> error;
    std::optional<std::vector<ScanSummary>> history;
    std::optional<qint64> minimum;
    std::optional<IdSet> protectedIds;
};

struct LocalData {
    ThemeMode theme = ThemeMode::System;  // stored; the root always shows the dark theme
    qint64 minimum = kDefaultMinimum;     // large-file threshold in bytes
    IdSet protectedIds;                   // never offered for removal ("protected" in the file)
    std::vector<ScanSummary> history;     // newest first, at most kMaxHistory
    CleanupProgress cleanup;
    bool loaded = true;  // not stored: false only in the start-up fallback
    bool dailyRefresh = true;
    std::optional<QString> error;  // not stored: the current save or load error

    static LocalData defaults() { return {}; }
    // The defaults, not loaded, with localDataUnavailableText(), or
    // localDataUnreadableText() when the error names the unreadable file.
    static LocalData startupFallback(const Error& readError = {});

    // A new record with the given changes; theme and loaded are kept. The new
    // error is none with clearError, else the given error, else the current one.
    LocalData copy(const LocalDataChanges& changes) const;

    // The local state document (keys in file order; loaded and error are not written).
    nlohmann::ordered_json toJson() const;
    // Reads a document; the first failing check rejects it (format, type or
    // argument error). The result has loaded true and no error.
    static Result<LocalData> fromJson(const nlohmann::json& map);
    // The document as compact UTF-8 text.
    std::string toJsonText() const;

    bool operator==(const LocalData&) const = default;
};

}  // namespace bn
