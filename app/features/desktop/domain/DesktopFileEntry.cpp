/*
 * Converts library entries between their typed form and the map exchanged with the host, and
 * judges whether an entry has gone unused. Reading is strict: fromMap() first checks the types of
 * the keys, then the ranges and the relations between values, so an entry it returns satisfies
 * those rules. Times travel as milliseconds since the epoch and are held in UTC.
 */
#include "app/features/desktop/domain/DesktopFileEntry.h"

#include <cmath>

#include "base/Paths.h"
#include "protocol/LibraryEntry.h"

namespace bn {

namespace {

namespace key = protocol::entry_key;

// Equals 100,000,000 days of 86,400,000 ms, applied on both sides of the epoch by timeOf().
constexpr std::int64_t kTimeLimitMs = 8'640'000'000'000'000;

QString typeMessage(const char* name, const char* what)
{
    return QStringLiteral("Desktop entry \"%1\" must be %2").arg(QLatin1String(name), QLatin1String(what));
}

Result<std::string> textAt(const engine::Value& map, const char* name)
{
    const engine::Value* v = map.find(name);
    if (!v || !v->isString())
        return Error::type(typeMessage(name, "text"));
    return *v->asString();
}

Result<std::int64_t> numberAt(const engine::Value& map, const char* name)
{
    const engine::Value* v = map.find(name);
    const auto n = v ? libraryWholeNumber(*v) : std::nullopt;
    if (!n)
        return Error::type(typeMessage(name, "a number"));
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

// A missing key, a value of another type and false all read as false, so a flag such as canTrash
// must be granted explicitly.
bool isTrue(const engine::Value& map, const char* name)
{
    const engine::Value* v = map.find(name);
    return v && v->asBool() == std::optional<bool>(true);
}

}  // namespace

std::optional<std::int64_t> libraryWholeNumber(const engine::Value& value)
{
    if (const auto i = value.asInt())
        return *i;
    const auto d = value.asDouble();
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
    // The key is left out, not written as null, when the time is unknown; fromMap() accepts both
    // forms.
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
    DesktopFileEntry e;
    // Pairs each required text key with its field. Empty text passes here; identity and fileId are
    // tested for it at the end.
    for (auto [name, slot] : {std::pair{key::root, &e.root},
                              {key::path, &e.path},
                              {key::name, &e.name},
                              {key::identity, &e.identity},
                              {key::stamp, &e.stamp},
                              {key::fileId, &e.fileId}}) {
        auto text = textAt(map, name);
        if (!text)
            return text.error();
        *slot = std::move(text).value();
    }
    auto bytes = numberAt(map, key::bytes);
    auto created = numberAt(map, key::created);
    auto modified = numberAt(map, key::modified);
    // All three numbers are read before any is tested, and the first failure in this order is the
    // one reported.
    for (const auto* r : {&bytes, &created, &modified})
        if (!*r)
            return r->error();
    e.bytes = *bytes;
    const auto createdTime = timeOf(*created);
    const auto modifiedTime = timeOf(*modified);
    if (!createdTime || !modifiedTime)
        return Error::format(library_error_text::invalidEntry);
    e.created = *createdTime;
    e.modified = *modifiedTime;
    // Absent or null means that the last use is unknown. A value that is present must still be a
    // valid time, or the whole entry fails.
    if (const engine::Value* opened = map.find(key::opened); opened && !opened->isNull()) {
        auto ms = numberAt(map, key::opened);
        if (!ms)
            return ms.error();
        e.opened = timeOf(*ms);
        if (!e.opened)
            return Error::format(library_error_text::invalidEntry);
    }
    e.app = isTrue(map, key::app);
    e.canTrash = isTrue(map, key::canTrash);
    e.complete = isTrue(map, key::complete);
    // An absent or null count keeps the default of 1, which satisfies the lower bound checked
    // below.
    if (const engine::Value* links = map.find(key::links); links && !links->isNull()) {
        auto n = numberAt(map, key::links);
        if (!n)
            return n.error();
        e.links = *n;
    }
    if (const engine::Value* area = map.find(key::area); area && !area->isNull()) {
        if (!area->isString())
            return Error::type(typeMessage(key::area, "text"));
        e.area = *area->asString();
    }
    // The path must lie strictly below its root, so an entry can never name the granted folder
    // itself.
    if (!bn::isCleanAbsolutePath(e.root) || !bn::isStrictlyInside(e.path, e.root) || e.bytes < 0 || e.links < 1
        || e.identity.empty() || e.fileId.empty())
        return Error::format(library_error_text::invalidEntry);
    return e;
}

bool DesktopFileEntry::inactive(int days, const QDateTime& now) const
{
    // Converted once so that the later arithmetic and comparisons work on UTC values, like the
    // stored times.
    const QDateTime utcNow = now.timeSpec() == Qt::UTC ? now : now.toUTC();
    if (!opened || *opened > utcNow)
        return false;
    // The cast makes the product 64-bit: 30 days are 2,592,000,000 ms, more than a 32-bit int can
    // hold.
    const QDateTime cutoff = utcNow.addMSecs(-static_cast<qint64>(days) * 24 * 3600 * 1000);
    // All three times must be earlier than the cutoff. With 30 days and now at 31 March 12:00, the
    // cutoff is 1 March 12:00, and a file modified at exactly that moment still counts as active.
    return *opened < cutoff && created < cutoff && modified < cutoff;
}

}  // namespace bn
