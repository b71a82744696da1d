/*
 * Holds the rules that turn an entry map into a DesktopFileEntry, the way back to a map, and the
 * age tests on its times. Both a decoded value and a directly read reply end up as
 * DesktopEntryFields, one scalar per known key, and fromFields alone judges them, so the two
 * routes accept the same entries. Wrong kinds give type errors naming the key; values of the right
 * kind but outside the rules give the common format error.
 */
#include "app/features/file_library/domain/DesktopFileEntry.h"

#include <cmath>

#include "base/Paths.h"
#include "protocol/LibraryEntry.h"

namespace bn {

namespace {

namespace key = protocol::entry_key;

// 100,000,000 days of 86,400,000 ms, allowed on either side of 1970.
constexpr std::int64_t kTimeLimitMs = 8'640'000'000'000'000;

QString typeMessage(const char* name, const char* what)
{
    return QStringLiteral("Desktop entry \"%1\" must be %2").arg(QLatin1String(name), QLatin1String(what));
}

// The slots of DesktopEntryFields.
constexpr std::array<const char*, 15> kKeys{key::root,  key::path,   key::name,     key::bytes,    key::identity,
                                            key::stamp, key::fileId, key::created,  key::modified, key::opened,
                                            key::app,   key::links,  key::canTrash, key::complete, key::area};
// Each enumerator is the index of its key in kKeys and of its value in DesktopEntryFields::values,
// so a new key must take the same position in both lists, and the two array sizes must grow with
// it.
enum Slot : std::size_t {
    root,
    path,
    name,
    bytes,
    identity,
    stamp,
    fileId,
    created,
    modified,
    opened,
    app,
    links,
    canTrash,
    complete,
    area
};

bool absentOrNull(const LibraryScalar& v)
{
    return std::holds_alternative<std::monostate>(v) || std::holds_alternative<std::nullptr_t>(v);
}

// Absent and null are errors here too, so callers with an optional key test absentOrNull first.
Result<std::int64_t> numberAt(const DesktopEntryFields& fields, std::size_t slot)
{
    const auto n = libraryWholeNumber(fields.values[slot]);
    if (!n)
        return Error::type(typeMessage(kKeys[slot], "a number"));
    return *n;
}

std::optional<QDateTime> timeOf(std::int64_t ms)
{
    if (ms > kTimeLimitMs || ms < -kTimeLimitMs)
        return std::nullopt;
    // Held in UTC: reading and writing 100,000 entries then needs no time
    // zone lookups; screens show them in local time.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Flags are lenient: absent, null or a value of another kind, such as the number 1, reads as false
// without an error.
bool isTrue(const DesktopEntryFields& fields, std::size_t slot)
{
    const bool* b = std::get_if<bool>(&fields.values[slot]);
    return b && *b;
}

}  // namespace

LibraryScalar libraryScalar(const engine::Value& value)
{
    switch (value.type()) {
    case engine::Value::Type::Null:
        return nullptr;
    case engine::Value::Type::Bool:
        return *value.asBool();
    case engine::Value::Type::Int32:
    case engine::Value::Type::Int64:
        return *value.asInt();
    case engine::Value::Type::Double:
        return *value.asDouble();
    case engine::Value::Type::String:
        return *value.asString();
    default:
        return LibraryOtherValue{};
    }
}

std::optional<std::size_t> DesktopEntryFields::slotOf(std::string_view key)
{
    for (std::size_t i = 0; i < kKeys.size(); ++i)
        if (key == kKeys[i])
            return i;
    return std::nullopt;
}

std::optional<std::int64_t> libraryWholeNumber(const engine::Value& value)
{
    if (const auto i = value.asInt())
        return *i;
    const auto d = value.asDouble();
    return d ? libraryWholeNumber(LibraryScalar(*d)) : std::nullopt;
}

// The range test comes before the cast because converting a double outside the 64-bit range is
// undefined behaviour. 2.9 gives 2 and -2.9 gives -2; 2^63 gives nullopt, and so does -2^63 as a
// double, since the test is on the magnitude.
std::optional<std::int64_t> libraryWholeNumber(const LibraryScalar& value)
{
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return *i;
    const auto* d = std::get_if<double>(&value);
    // The largest doubles below 2^63 in magnitude convert exactly.
    if (!d || !std::isfinite(*d) || std::fabs(*d) >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(*d));
}

engine::Value DesktopFileEntry::toJson() const
{
    using engine::Value;
    engine::Map map;
    map.emplace_back(key::root, root);
    map.emplace_back(key::path, path);
    map.emplace_back(key::name, name);
    map.emplace_back(key::bytes, Value::integer(bytes));
    map.emplace_back(key::identity, identity);
    map.emplace_back(key::stamp, stamp);
    map.emplace_back(key::fileId, fileId);
    map.emplace_back(key::created, Value::integer(created.toMSecsSinceEpoch()));
    map.emplace_back(key::modified, Value::integer(modified.toMSecsSinceEpoch()));
    if (opened)
        map.emplace_back(key::opened, Value::integer(opened->toMSecsSinceEpoch()));
    map.emplace_back(key::app, app);
    map.emplace_back(key::links, Value::integer(links));
    map.emplace_back(key::canTrash, canTrash);
    map.emplace_back(key::complete, complete);
    map.emplace_back(key::area, area);
    return Value(std::move(map));
}

Result<DesktopFileEntry> DesktopFileEntry::fromMap(const engine::Value& map)
{
    if (!map.isMap())
        return Error::type(QStringLiteral("Desktop entry must be a map"));
    DesktopEntryFields fields;
    for (const auto& [k, v] : *map.asMap()) {
        const std::string* text = k.asString();
        const auto slot = text ? DesktopEntryFields::slotOf(*text) : std::nullopt;
        // Only an open slot is filled, so a repeated key keeps its first value even if that one is
        // null or a list.
        if (slot && fields.open(*slot))
            fields.values[*slot] = libraryScalar(v);
    }
    return fromFields(std::move(fields));
}

// The order of the checks decides which error a map with several faults reports: required texts,
// then numbers, times, the optional keys, and last the rules on paths and ranges. The texts are
// moved out, so the fields must not be used afterwards.
Result<DesktopFileEntry> DesktopFileEntry::fromFields(DesktopEntryFields&& fields)
{
    DesktopFileEntry e;
    for (auto [slot, target] : {std::pair{Slot::root, &e.root},
                                {Slot::path, &e.path},
                                {Slot::name, &e.name},
                                {Slot::identity, &e.identity},
                                {Slot::stamp, &e.stamp},
                                {Slot::fileId, &e.fileId}}) {
        auto* text = std::get_if<std::string>(&fields.values[slot]);
        if (!text)
            return Error::type(typeMessage(kKeys[slot], "text"));
        *target = std::move(*text);
    }
    auto bytesValue = numberAt(fields, Slot::bytes);
    auto createdValue = numberAt(fields, Slot::created);
    auto modifiedValue = numberAt(fields, Slot::modified);
    for (const auto* r : {&bytesValue, &createdValue, &modifiedValue})
        if (!*r)
            return r->error();
    e.bytes = *bytesValue;
    const auto createdTime = timeOf(*createdValue);
    const auto modifiedTime = timeOf(*modifiedValue);
    if (!createdTime || !modifiedTime)
        return Error::format(library_error_text::invalidEntry);
    e.created = *createdTime;
    e.modified = *modifiedTime;
    // Absent or null leaves the last use unknown, which is valid; a time that is given but out of
    // range rejects the whole entry.
    if (!absentOrNull(fields.values[Slot::opened])) {
        auto ms = numberAt(fields, Slot::opened);
        if (!ms)
            return ms.error();
        e.opened = timeOf(*ms);
        if (!e.opened)
            return Error::format(library_error_text::invalidEntry);
    }
    e.app = isTrue(fields, Slot::app);
    e.canTrash = isTrue(fields, Slot::canTrash);
    e.complete = isTrue(fields, Slot::complete);
    // Without a value the record's default of 1 stays, which passes the check for at least one
    // link below.
    if (!absentOrNull(fields.values[Slot::links])) {
        auto n = numberAt(fields, Slot::links);
        if (!n)
            return n.error();
        e.links = *n;
    }
    if (!absentOrNull(fields.values[Slot::area])) {
        auto* text = std::get_if<std::string>(&fields.values[Slot::area]);
        if (!text)
            return Error::type(typeMessage(key::area, "text"));
        e.area = std::move(*text);
    }
    // The root must pass the path check before the path is compared with it. Name and stamp may be
    // empty, but identity and fileId may not; zero bytes is allowed.
    if (!bn::isCleanAbsolutePath(e.root) || !bn::isStrictlyInside(e.path, e.root) || e.bytes < 0 || e.links < 1
        || e.identity.empty() || e.fileId.empty())
        return Error::format(library_error_text::invalidEntry);
    return e;
}

bool DesktopFileEntry::inactive(int days, const QDateTime& now) const
{
    const std::int64_t nowMs = now.toMSecsSinceEpoch();
    // The cast has to come before the product: 30 days are 2,592,000,000 ms, more than a 32-bit
    // int holds.
    return inactive(nowMs - static_cast<std::int64_t>(days) * 24 * 3600 * 1000, nowMs);
}

// Differs from inactive() only in the creation test, so one entry cannot satisfy both for the same
// days and now. With 30 days, an item opened and modified 200 days ago but created 3 days ago is
// true here and false there. Created exactly at the cutoff counts as lately.
bool DesktopFileEntry::createdLately(int days, const QDateTime& now) const
{
    const std::int64_t nowMs = now.toMSecsSinceEpoch();
    const std::int64_t cutoffMs = nowMs - static_cast<std::int64_t>(days) * 24 * 3600 * 1000;
    if (!opened)
        return false;
    const std::int64_t openedMs = opened->toMSecsSinceEpoch();
    return openedMs <= nowMs && openedMs < cutoffMs && modified.toMSecsSinceEpoch() < cutoffMs
           && created.toMSecsSinceEpoch() >= cutoffMs;
}

// The bounds are strict: a time exactly at the cutoff still counts as active. All three times must
// lie before it, so a recent change or creation keeps an item out even if it was last opened long
// ago.
bool DesktopFileEntry::inactive(std::int64_t cutoffMs, std::int64_t nowMs) const
{
    if (!opened)
        return false;
    const std::int64_t openedMs = opened->toMSecsSinceEpoch();
    return openedMs <= nowMs && openedMs < cutoffMs && created.toMSecsSinceEpoch() < cutoffMs
           && modified.toMSecsSinceEpoch() < cutoffMs;
}

}  // namespace bn
