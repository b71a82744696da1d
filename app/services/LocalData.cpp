/*
 * Turns the app's saved record into a JSON document with a fixed key order, and turns such a
 * document back into a record only if it passes the checks. Reading runs from the whole document
 * down to its parts: cleanup totals and scan entries have their own readers, and the first error
 * found is handed up unchanged. Dates travel as ISO text through one formatter and one parser. The
 * cleanup totals share a single consistency check between adding, undoing and reading, so a total
 * accepted in memory can also be read back. The changing operations work on a copy and return it,
 * which leaves the original intact when they fail.
 */
#include "app/services/LocalData.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <limits>
#include <nlohmann/json.hpp>

namespace bn {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// The order matters: toJson and fromJson use these by index, and fromJson fills CleanupProgress by
// position, so the names must stay in the order of its fields.
const char* const kCleanupKeys[5] = {"trashedBytes", "trashedItems", "removedBytes", "removedItems",
                                     "unknownSizeItems"};

QString amountsText() { return QStringLiteral("Cleanup amounts must be nonnegative and consistent"); }
QString undoText() { return QStringLiteral("Cannot undo cleanup that was not recorded"); }

// A JSON number that is an integer within int64 (1.0 and 1e3 are not).
std::optional<qint64> asInt64(const json& value)
{
    // The unsigned case has to come first, because is_number_integer is also true for unsigned
    // numbers. 9223372036854775808, one above the int64 maximum, is refused here; without this
    // branch it would be converted to a negative number.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(v);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    return std::nullopt;
}

// Gives null only for an absent key. A key holding JSON null gives a pointer to that null value,
// so callers that allow null test for it separately. The pointer refers into `map` and must not
// outlive it.
const json* member(const json& map, const char* key)
{
    auto it = map.find(key);
    return it == map.end() ? nullptr : &*it;
}

Error typeError(const char* key, const char* expected)
{
    return Error::type(QStringLiteral("Local data \"%1\" must be %2").arg(QLatin1String(key), QLatin1String(expected)));
}

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// --- ThemeMode ---

QString themeModeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::Light:
        return QStringLiteral("light");
    case ThemeMode::Dark:
        return QStringLiteral("dark");
    // Leaves the switch for the return below, which therefore also answers for a value outside the
    // enum.
    case ThemeMode::System:
        break;
    }
    return QStringLiteral("system");
}

std::optional<ThemeMode> themeModeFromName(const QString& name)
{
    // Searches by way of themeModeName, so each name is spelled in one place and the two
    // directions cannot drift apart. The match is exact, including case.
    for (ThemeMode mode : {ThemeMode::System, ThemeMode::Light, ThemeMode::Dark})
        if (themeModeName(mode) == name)
            return mode;
    return std::nullopt;
}

// --- Dates ---

UtcTime utcNow() { return std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now()); }

UtcTime toUtcTime(const QDateTime& dateTime)
{
    // Milliseconds since the epoch do not depend on the zone the QDateTime carries, so local and
    // UTC inputs for one instant give the same result.
    return UtcTime(std::chrono::milliseconds(dateTime.toMSecsSinceEpoch()));
}

QDateTime toQDateTime(UtcTime time)
{
    // Floor rounds towards the past on both sides of 1970: -1 microsecond becomes -1 ms, where a
    // plain duration_cast would give 0.
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(time).time_since_epoch().count();
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
}

QString formatIsoUtc(UtcTime time)
{
    using namespace std::chrono;
    // Floor keeps the time of day nonnegative before 1970: -1 microsecond falls on 1969-12-31 at
    // 23:59:59.999999.
    const auto day = floor<days>(time);
    const year_month_day date(day);
    const hh_mm_ss<microseconds> clock(time - day);
    const int year = static_cast<int>(date.year());
    // Years 0 to 9999 take four digits, others a sign and six digits, such as "+012024" for 12024.
    // These are the two year forms the pattern in parseIsoDateTime accepts.
    const QString yearText = (year >= 0 && year <= 9999)
                                 ? QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'))
                                 : (year < 0 ? QStringLiteral("-") : QStringLiteral("+"))
                                       + QStringLiteral("%1").arg(std::abs(year), 6, 10, QLatin1Char('0'));
    const auto micros = clock.subseconds().count();
    auto two = [](long long v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    auto three = [](long long v) { return QStringLiteral("%1").arg(v, 3, 10, QLatin1Char('0')); };
    QString text = yearText + u'-' + two(static_cast<unsigned>(date.month())) + u'-'
                   + two(static_cast<unsigned>(date.day())) + u'T' + two(clock.hours().count()) + u':'
                   + two(clock.minutes().count()) + u':' + two(clock.seconds().count()) + u'.' + three(micros / 1000);
    // 123456 microseconds end up as ".123456", while 123000 stay ".123". The padding in `three`
    // matters here: 5 microseconds must become ".000005".
    if (micros % 1000 != 0)
        text += three(micros % 1000);
    return text + u'Z';
}

std::optional<UtcTime> parseIsoDateTime(const QString& text)
{
    using namespace std::chrono;
    // Groups 1 to 3 are the date, 4 to 6 the time, 7 the fraction and 8 the zone. The zone sits
    // inside the optional time part, so a date followed directly by a zone does not match.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]\d{6}|\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?)?$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const year_month_day date{year{match.captured(1).toInt()}, month{match.captured(2).toUInt()},
                              day{match.captured(3).toUInt()}};
    // The pattern checks only digit counts; this refuses dates that are not in the calendar, such
    // as 2023-02-30.
    if (!date.ok())
        return std::nullopt;
    // A group that did not take part in the match is empty and converts to 0, so "09:30" gets
    // second 0 and a bare date gets 00:00:00.
    const int hour = match.captured(4).toInt();
    const int minute = match.captured(5).toInt();
    const int second = match.captured(6).toInt();
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // Pads on the right, then cuts to microseconds: "5" becomes "500000", and "1234567" becomes
    // "123456", truncated rather than rounded.
    const QString fraction = (match.captured(7) + QStringLiteral("000000")).left(6);
    const microseconds sub{fraction.toLongLong()};
    const QString zone = match.captured(8);
    // The length of the hour group tells a time without a zone from a bare date, since the zone is
    // empty in both cases.
    if (zone.isEmpty() && match.capturedLength(4) > 0) {
        // A time without a zone is local time.
        const QDateTime local(
            QDate(static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                  static_cast<int>(static_cast<unsigned>(date.day()))),
            QTime(hour, minute, second), Qt::LocalTime);
        if (!local.isValid())
            return std::nullopt;
        // The fraction is added separately because the QTime above was built from whole seconds.
        return UtcTime(seconds(local.toSecsSinceEpoch())) + sub;
    }
    // Only a bare date gets here with an empty zone; it means midnight local time, not midnight
    // UTC.
    if (zone.isEmpty()) {
        const QDateTime local(
            QDate(static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                  static_cast<int>(static_cast<unsigned>(date.day()))),
            QTime(0, 0), Qt::LocalTime);
        if (!local.isValid())
            return std::nullopt;
        return UtcTime(seconds(local.toSecsSinceEpoch()));
    }
    UtcTime result = UtcTime(sys_days(date)) + hours(hour) + minutes(minute) + seconds(second) + sub;
    // For a numeric zone the sign and colon are dropped, so "+05:30" and "+0530" both give "0530",
    // and "+05" leaves the minutes at 0.
    if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) != 0) {
        const QString digits = QString(zone.mid(1)).remove(u':');
        const int offsetHours = digits.left(2).toInt();
        const int offsetMinutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        if (offsetMinutes > 59)
            return std::nullopt;
        const minutes offset = hours(offsetHours) + minutes(offsetMinutes);
        // The clock reading is ahead of UTC by a positive offset, so that offset is subtracted:
        // 12:00+05:30 is 06:30 UTC.
        result = zone.startsWith(u'-') ? result + offset : result - offset;
    }
    return result;
}

bool isAllowedMinimum(qint64 bytes)
{
    // kDefaultMinimum, 52428800, equals 50 * 1048576 and must stay in this list, or
    // LocalData::fromJson would reject a document written from the defaults.
    constexpr qint64 mib = 1048576;
    return bytes == 10 * mib || bytes == 50 * mib || bytes == 100 * mib || bytes == 500 * mib;
}

// --- CleanupProgress ---

bool CleanupProgress::isConsistent() const
{
    // Must come before the sum: with both item counts nonnegative, an overflow can only mean a sum
    // that is too large.
    if (trashedBytes < 0 || trashedItems < 0 || removedBytes < 0 || removedItems < 0 || unknownSizeItems < 0)
        return false;
    qint64 items = 0;
    // An overflowing item sum is larger than any unknownSizeItems.
    if (!__builtin_add_overflow(trashedItems, removedItems, &items) && items < unknownSizeItems)
        return false;
    // Each kind is checked on its own, so items in the Trash cannot account for bytes removed
    // permanently. Items with 0 bytes are fine, as when their size is unknown.
    if (trashedItems == 0 && trashedBytes != 0)
        return false;
    if (removedItems == 0 && removedBytes != 0)
        return false;
    return true;
}

Result<CleanupProgress> CleanupProgress::add(qint64 bytes, qint64 items, bool toTrash, qint64 unknownSizeItems) const
{
    if (bytes < 0 || items < 0 || unknownSizeItems < 0 || items < unknownSizeItems)
        return Error::argument(amountsText());
    CleanupProgress next = *this;
    // These refer into the copy, so a sum that overflows after an earlier one was stored spoils
    // only `next`, which is then dropped.
    qint64& pairBytes = toTrash ? next.trashedBytes : next.removedBytes;
    qint64& pairItems = toTrash ? next.trashedItems : next.removedItems;
    if (__builtin_add_overflow(pairBytes, bytes, &pairBytes) || __builtin_add_overflow(pairItems, items, &pairItems)
        || __builtin_add_overflow(next.unknownSizeItems, unknownSizeItems, &next.unknownSizeItems))
        return Error::argument(amountsText());
    // Catches bytes without items: on empty totals, add(4096, 0, true, 0) would leave 4096 trashed
    // bytes for 0 trashed items.
    if (!next.isConsistent())
        return Error::argument(amountsText());
    return next;
}

Result<CleanupProgress> CleanupProgress::undoTrash(qint64 bytes, qint64 items) const
{
    // Comparing with the current totals first keeps both subtractions from going below 0.
    if (bytes < 0 || bytes > trashedBytes || items < 0 || items > trashedItems)
        return Error::argument(undoText());
    CleanupProgress next = *this;
    next.trashedBytes -= bytes;
    next.trashedItems -= items;
    // With 4096 bytes in 2 items, undoing 1000 bytes and 2 items would leave 3096 bytes without an
    // item, so it fails. unknownSizeItems is not lowered, so the undo also fails if fewer items
    // than that would remain.
    if (!next.isConsistent())
        return Error::argument(undoText());
    return next;
}

ordered_json CleanupProgress::toJson() const
{
    ordered_json map = ordered_json::object();
    map[kCleanupKeys[0]] = trashedBytes;
    map[kCleanupKeys[1]] = trashedItems;
    map[kCleanupKeys[2]] = removedBytes;
    map[kCleanupKeys[3]] = removedItems;
    map[kCleanupKeys[4]] = unknownSizeItems;
    return map;
}

Result<CleanupProgress> CleanupProgress::fromJson(const json& map)
{
    if (!map.is_object())
        return Error::type(QStringLiteral("Local data \"cleanup\" must be an object"));
    qint64 values[5] = {};
    for (int i = 0; i < 5; ++i) {
        const json* value = member(map, kCleanupKeys[i]);
        // A missing key, a text, a fraction and an out-of-range number all become nullopt, so they
        // share one format error with negative values.
        const auto number = value ? asInt64(*value) : std::nullopt;
        if (!number || *number < 0)
            return Error::format(QStringLiteral("Invalid cleanup total"));
        values[i] = *number;
    }
    const CleanupProgress totals{values[0], values[1], values[2], values[3], values[4]};
    if (!totals.isConsistent())
        return Error::format(QStringLiteral("Inconsistent cleanup total"));
    return totals;
}

// --- ScanSummary ---

ordered_json ScanSummary::toJson() const
{
    ordered_json map = ordered_json::object();
    map["date"] = formatIsoUtc(date).toStdString();
    map["files"] = files;
    // An unknown size is written as null, so the key is present in every entry; the reader also
    // takes a missing key as unknown.
    map["bytes"] = bytes ? ordered_json(*bytes) : ordered_json(nullptr);
    return map;
}

Result<ScanSummary> ScanSummary::fromJson(const json& map)
{
    // The error names "history" because `map` is one element of that list.
    if (!map.is_object())
        return typeError("history", "a list of objects");
    const json* date = member(map, "date");
    if (!date || !date->is_string())
        return typeError("date", "a text");
    const auto parsed = parseIsoDateTime(fromStd(date->get<std::string>()));
    if (!parsed)
        return Error::format(QStringLiteral("Invalid date format"));
    const json* files = member(map, "files");
    const auto fileCount = files ? asInt64(*files) : std::nullopt;
    if (!fileCount)
        return typeError("files", "an integer");
    std::optional<qint64> bytes;
    if (const json* value = member(map, "bytes"); value && !value->is_null()) {
        bytes = asInt64(*value);
        if (!bytes)
            return typeError("bytes", "an integer or null");
    }
    return ScanSummary{*parsed, *fileCount, bytes};
}

// --- IdSet ---

IdSet::IdSet(const QStringList& ids) { *this = IdSet().with(ids); }

IdSet IdSet::with(const QStringList& ids) const
{
    IdSet next = *this;
    for (const QString& id : ids) {
        // Looks in `next` rather than in this set, so repeats within `ids` are caught too: {a, b}
        // with [b, c, c] gives a, b, c. The list and the index are changed together and must hold
        // the same ids.
        if (id.isEmpty() || next.index_.contains(id))
            continue;
        next.items_.append(id);
        next.index_.insert(id);
    }
    return next;
}

IdSet IdSet::without(const QStringList& ids) const
{
    // A hash set keeps this to one pass over the items, without searching `ids` again for each of
    // them.
    const QSet<QString> removed(ids.begin(), ids.end());
    IdSet next;
    for (const QString& id : items_) {
        if (removed.contains(id))
            continue;
        next.items_.append(id);
        next.index_.insert(id);
    }
    return next;
}

// --- LocalData ---

LocalData LocalData::startupFallback(const Error& readError)
{
    LocalData data;
    data.loaded = false;
    data.error = readError.file.isEmpty() ? localDataUnavailableText() : localDataUnreadableText(readError.file);
    return data;
}

LocalData LocalData::copy(const LocalDataChanges& changes) const
{
    LocalData next = *this;
    // An unset optional keeps the current value. A set but empty one, such as an empty history,
    // replaces it and so clears the field.
    if (changes.cleanup)
        next.cleanup = *changes.cleanup;
    if (changes.dailyRefresh)
        next.dailyRefresh = *changes.dailyRefresh;
    if (changes.history)
        next.history = *changes.history;
    if (changes.minimum)
        next.minimum = *changes.minimum;
    if (changes.protectedIds)
        next.protectedIds = *changes.protectedIds;
    if (changes.clearError)
        next.error.reset();
    else if (changes.error)
        next.error = changes.error;
    return next;
}

ordered_json LocalData::toJson() const
{
    ordered_json map = ordered_json::object();
    // fromJson refuses a document with another version number.
    map["version"] = 1;
    map["dailyRefresh"] = dailyRefresh;
    map["theme"] = themeModeName(theme).toStdString();
    map["minimum"] = minimum;
    ordered_json ids = ordered_json::array();
    for (const QString& id : protectedIds.items())
        ids.push_back(id.toStdString());
    map["protected"] = std::move(ids);
    ordered_json scans = ordered_json::array();
    for (const ScanSummary& scan : history)
        scans.push_back(scan.toJson());
    map["history"] = std::move(scans);
    map["cleanup"] = cleanup.toJson();
    return map;
}

std::string LocalData::toJsonText() const
{
    // With the replace handler, invalid UTF-8 in a string becomes a replacement character; the
    // default handler would throw and the text would not be produced.
    return toJson().dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

Result<LocalData> LocalData::fromJson(const json& map)
{
    if (!map.is_object())
        return Error::type(QStringLiteral("Local data must be an object"));
    // Starts from the defaults, so a missing or null "cleanup" or "dailyRefresh" leaves zero
    // totals and true. The other keys are required.
    LocalData data;

    // 1. version
    const json* version = member(map, "version");
    // Compared as a double, so both 1 and 1.0 are accepted.
    if (!version || !version->is_number() || version->get<double>() != 1.0)
        return Error::format(QStringLiteral("Unsupported local data"));

    // 2. protected
    const json* ids = member(map, "protected");
    if (!ids || !ids->is_array())
        return typeError("protected", "a list");
    QStringList protectedIds;
    for (const json& id : *ids) {
        if (!id.is_string())
            return typeError("protected", "a list of texts");
        protectedIds.append(fromStd(id.get<std::string>()));
    }
    // Needed before the IdSet is built, because IdSet skips empty ids silently and a damaged
    // record would go unnoticed. Repeated ids are not an error and collapse to the first.
    for (const QString& id : protectedIds)
        if (id.isEmpty())
            return Error::format(QStringLiteral("Invalid protection record"));
    data.protectedIds = IdSet(protectedIds);

    // 3. minimum
    const json* minimum = member(map, "minimum");
    if (!minimum || !minimum->is_number_integer())
        return typeError("minimum", "an integer");
    // An integer too large for int64 gives nullopt here and is reported as an invalid threshold,
    // not as a wrong type.
    const auto minimumValue = asInt64(*minimum);
    if (!minimumValue || !isAllowedMinimum(*minimumValue))
        return Error::format(QStringLiteral("Invalid threshold"));
    data.minimum = *minimumValue;

    // 4. cleanup
    if (const json* cleanup = member(map, "cleanup"); cleanup && !cleanup->is_null()) {
        auto totals = CleanupProgress::fromJson(*cleanup);
        if (!totals)
            return totals.error();
        data.cleanup = totals.value();
    }

    // 5. dailyRefresh
    if (const json* daily = member(map, "dailyRefresh"); daily && !daily->is_null()) {
        if (!daily->is_boolean())
            return typeError("dailyRefresh", "a boolean");
        data.dailyRefresh = daily->get<bool>();
    }

    // 6. theme
    const json* theme = member(map, "theme");
    if (!theme || !theme->is_string())
        return typeError("theme", "a text");
    const auto mode = themeModeFromName(fromStd(theme->get<std::string>()));
    if (!mode)
        return Error::argument(QStringLiteral("No theme mode with that name"), QStringLiteral("theme"));
    data.theme = *mode;

    // 7. history
    const json* history = member(map, "history");
    if (!history || !history->is_array())
        return typeError("history", "a list");
    // Entries after the first kMaxHistory (20) are neither kept nor checked, so a malformed 21st
    // entry does not reject the document.
    for (std::size_t i = 0; i < history->size() && i < static_cast<std::size_t>(kMaxHistory); ++i) {
        auto scan = ScanSummary::fromJson((*history)[i]);
        if (!scan)
            return scan.error();
        data.history.push_back(scan.value());
    }
    return data;
}

}  // namespace bn
