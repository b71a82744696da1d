/*
 * Turns a decoded index map, or its separately read parts, into a checked scan, and derives
 * narrower or newer scans from it. fromMap only gathers parts and passes them to fromParts, which
 * holds the checks on version, entries, groups, time and counts, so both ways in obey one set of
 * rules. Lookups and totals are computed on first use under once flags and kept behind shared
 * pointers, so copies of a scan share them. copy, without and refreshed build a new scan with an
 * empty cache and pass on a path index only where the entry list is the same.
 */
#include "app/features/file_library/domain/DesktopLibraryScan.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "protocol/LibraryEntry.h"

namespace bn {

namespace {

namespace key = protocol::library_scan_key;

// Used by counts alone. shows takes its threshold from the caller, so the overview number and a
// review of large files agree only while the caller passes this same value.
constexpr std::int64_t kLargeBytes = 104857600;

// Each group cut to the paths `keep` accepts (order kept), without groups
// left with fewer than two paths.
template <typename Keep>
std::vector<DuplicateGroup> cutGroups(const std::vector<DuplicateGroup>& groups, Keep keep)
{
    std::vector<DuplicateGroup> result;
    for (const DuplicateGroup& group : groups) {
        DuplicateGroup left;
        for (const std::string& path : group)
            if (keep(path))
                left.push_back(path);
        if (left.size() >= 2)
            result.push_back(std::move(left));
    }
    return result;
}

}  // namespace

const char* label(DesktopLibraryCategory category)
{
    switch (category) {
    case DesktopLibraryCategory::Duplicates:
        return "Duplicate files";
    case DesktopLibraryCategory::Large:
        return "Large files";
    case DesktopLibraryCategory::Inactive:
        return "Not opened recently";
    case DesktopLibraryCategory::Apps:
        return "Applications";
    }
    // Reached only for a value outside the enum. The switch has no default, which lets a compiler
    // warn when a new category lacks a label.
    return "";
}

// Kept apart from Cache because it does not depend on the groups: a scan with other groups but the
// same entries can take it over, while everything in Cache has to start anew.
struct DesktopLibraryScan::PathIndex {
    std::once_flag once;
    std::unordered_map<std::string, EntryPtr> byPath;
};

// Each result has its own flag, so asking for one does not compute the others. A once_flag can be
// neither copied nor moved; holding this struct through a shared_ptr is what keeps the scan itself
// copyable.
struct DesktopLibraryScan::Cache {
    std::once_flag groupedOnce;
    std::unordered_set<std::string> grouped;
    std::once_flag countsOnce;
    // Indexed in the order of DesktopLibraryCategory: duplicates, large, inactive, apps.
    std::array<std::int64_t, 4> counts{};
    std::once_flag freeableOnce;
    std::int64_t freeable = 0;
};

// Starts with an empty cache and an empty path index. Plain copies of the finished scan share both
// pointers, which is right because entries and groups do not change after construction.
DesktopLibraryScan::DesktopLibraryScan(std::vector<EntryPtr> entries, std::vector<DuplicateGroup> groups,
                                       QDateTime scannedAt, bool duplicatesChecked, bool complete, std::int64_t skipped)
    : entries_(std::move(entries)),
      groups_(std::move(groups)),
      scannedAt_(std::move(scannedAt)),
      duplicatesChecked_(duplicatesChecked),
      complete_(complete),
      skipped_(skipped),
      cache_(std::make_shared<Cache>()),
      paths_(std::make_shared<PathIndex>())
{}

const std::unordered_map<std::string, EntryPtr>& DesktopLibraryScan::byPath() const
{
    // Concurrent first callers wait here until the map is full. After that it is only read, so the
    // returned reference needs no lock; it lives as long as some scan holds this index.
    std::call_once(paths_->once, [this] {
        paths_->byPath.reserve(entries_.size());
        for (const EntryPtr& entry : entries_)
            paths_->byPath[entry->path] = entry;
    });
    return paths_->byPath;
}

bool DesktopLibraryScan::grouped(const std::string& path) const
{
    std::call_once(cache_->groupedOnce, [this] {
        for (const DuplicateGroup& group : groups_)
            cache_->grouped.insert(group.begin(), group.end());
    });
    return cache_->grouped.count(path) != 0;
}

engine::Value DesktopLibraryScan::toJson() const
{
    protocol::LibraryScanDocument document;
    for (const EntryPtr& entry : entries_)
        document.entries.push_back(entry->toJson());
    document.groups = groups_;
    // Milliseconds since the epoch, the unit fromParts turns back into a date.
    document.scannedAt = scannedAt_.toMSecsSinceEpoch();
    document.duplicatesChecked = duplicatesChecked_;
    document.skipped = skipped_;
    document.complete = complete_;
    return document.toValue();
}

void DesktopLibraryEntries::reserve(std::size_t size)
{
    entries_.reserve(size);
    paths_.reserve(size);
}

void DesktopLibraryEntries::add(Result<DesktopFileEntry> entry)
{
    // The first error stays: later entries are ignored, so the caller reports the earliest problem
    // in the list.
    if (error_)
        return;
    if (!entry) {
        error_ = entry.error();
        return;
    }
    // The entry gets its final place on the heap before its path is recorded. paths_ holds views
    // into that text, which stay valid when entries_ grows or is moved out by take(), as long as
    // the entries themselves live.
    auto shared = std::make_shared<const DesktopFileEntry>(std::move(entry).value());
    if (!paths_.insert(shared->path).second) {
        error_ = Error::format(library_error_text::repeatedEntry);
        return;
    }
    entries_.push_back(std::move(shared));
}

Result<DesktopLibraryScan> DesktopLibraryScan::fromMap(const engine::Value& map)
{
    if (!map.isMap())
        return Error::type(QStringLiteral("Library index must be a map"));
    DesktopScanParts parts;
    // A missing key leaves a default LibraryScalar; whether that is an error is for fromParts to
    // say.
    const auto scalar = [&map](const char* name) {
        const engine::Value* v = map.find(name);
        return v ? libraryScalar(*v) : LibraryScalar();
    };
    parts.version = scalar(key::version);
    parts.scannedAt = scalar(key::scannedAt);
    parts.duplicatesChecked = scalar(key::duplicatesChecked);
    parts.complete = scalar(key::complete);
    parts.skipped = scalar(key::skipped);
    const engine::Value* entriesValue = map.find(key::entries);
    if (const engine::List* list = entriesValue ? entriesValue->asList() : nullptr) {
        parts.entriesList = true;
        parts.entryCount = list->size();
        // A list over the limit is counted but not read. fromParts refuses it by entryCount, so no
        // time or memory goes into its items.
        if (list->size() <= protocol::kMaxLibraryEntries) {
            parts.entries.reserve(list->size());
            for (const engine::Value& item : *list) {
                // Stops at the first bad entry. Its error is not returned here, because fromParts
                // reports a wrong version before it.
                if (!parts.entries.wanted())
                    break;
                parts.entries.add(DesktopFileEntry::fromMap(item));
            }
        }
    }
    if (const engine::Value* groups = map.find(key::groups))
        parts.groups = *groups;
    return fromParts(std::move(parts));
}

Result<DesktopLibraryScan> DesktopLibraryScan::fromParts(DesktopScanParts&& parts)
{
    // The version must be held as an integer; unlike scannedAt, it is not passed through
    // libraryWholeNumber.
    const auto* version = std::get_if<std::int64_t>(&parts.version);
    if (!version || *version != protocol::kLibraryScanVersion)
        return Error::format(library_error_text::invalidIndex);
    if (!parts.entriesList)
        return Error::type(QStringLiteral("Library index \"entries\" must be a list"));
    // Tested before the entries' own error: above the limit nothing was read, so the entries would
    // look empty and valid.
    if (parts.entryCount > protocol::kMaxLibraryEntries)
        return Error::format(library_error_text::invalidIndex);
    if (parts.entries.error())
        return *parts.entries.error();
    std::vector<DuplicateGroup> groups;
    if (!parts.groups.isNull()) {
        const engine::List* groupList = parts.groups.asList();
        if (!groupList)
            return Error::type(QStringLiteral("Library index \"groups\" must be a list"));
        for (const engine::Value& group : *groupList) {
            const engine::List* paths = group.asList();
            if (!paths)
                return Error::type(QStringLiteral("Library index group must be a list"));
            DuplicateGroup kept;
            for (const engine::Value& path : *paths) {
                const std::string* text = path.asString();
                if (!text)
                    return Error::type(QStringLiteral("Library index group paths must be text"));
                // Keeps a path once, and only if an entry has it. With entries a and b, the group
                // [a, a, b] becomes [a, b], while [a, x] shrinks to [a] and is dropped by the size
                // test below.
                if (parts.entries.has(*text) && std::find(kept.begin(), kept.end(), *text) == kept.end())
                    kept.push_back(*text);
            }
            if (kept.size() >= 2)
                groups.push_back(std::move(kept));
        }
    }
    const auto ms = libraryWholeNumber(parts.scannedAt);
    if (!ms)
        return Error::type(QStringLiteral("Library index \"scannedAt\" must be a number"));
    // The bound is 100,000,000 days of 86,400,000 ms on either side of the epoch, with both ends
    // accepted.
    if (*ms > 8'640'000'000'000'000 || *ms < -8'640'000'000'000'000)
        return Error::format(library_error_text::invalidIndex);
    // Anything but a boolean true counts as false, so a missing or mistyped flag makes the scan
    // claim less: not compared, not complete.
    const auto flag = [](const LibraryScalar& v) {
        const bool* b = std::get_if<bool>(&v);
        return b && *b;
    };
    std::int64_t skipped = 0;
    // Absent and null both mean that nothing was skipped; other values must be whole numbers.
    if (!std::holds_alternative<std::monostate>(parts.skipped)
        && !std::holds_alternative<std::nullptr_t>(parts.skipped)) {
        const auto n = libraryWholeNumber(parts.skipped);
        if (!n)
            return Error::type(QStringLiteral("Library index \"skipped\" must be a number"));
        skipped = *n;
    }
    // take() empties the parts, so it has to come after the group loop, which still asks them
    // which paths exist.
    return DesktopLibraryScan(parts.entries.take(), std::move(groups), QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC),
                              flag(parts.duplicatesChecked), flag(parts.complete), skipped);
}

// A change that is not set keeps this scan's value; the scan time and completeness carry over in
// every case.
DesktopLibraryScan DesktopLibraryScan::copy(Changes changes) const
{
    const bool sameEntries = !changes.entries;
    DesktopLibraryScan result(changes.entries ? std::move(*changes.entries) : entries_,
                              changes.groups ? std::move(*changes.groups) : groups_, scannedAt_,
                              changes.duplicatesChecked.value_or(duplicatesChecked_), complete_,
                              changes.skipped.value_or(skipped_));
    // Only the path index is passed on. The cache stays new, since its group set and totals would
    // be wrong for changed groups.
    if (sameEntries)
        result.paths_ = paths_;
    return result;
}

// Removes the paths from entries and groups alike, so a group {a, b} without b disappears.
// duplicatesChecked is kept, since taking files away creates no new duplicates.
DesktopLibraryScan DesktopLibraryScan::without(const std::unordered_set<std::string>& paths) const
{
    std::vector<EntryPtr> kept;
    for (const EntryPtr& entry : entries_)
        if (!paths.count(entry->path))
            kept.push_back(entry);
    return copy({std::move(kept), cutGroups(groups_, [&](const std::string& p) { return !paths.count(p); }),
                 std::nullopt, std::nullopt});
}

// Entries, time and completeness come from next; the groups come from this scan, cut to files
// whose stamp and root are the same in both. If b changed in {a, b, c}, the group becomes {a, c}
// and the scan counts as not compared.
DesktopLibraryScan DesktopLibraryScan::refreshed(const DesktopLibraryScan& next) const
{
    const auto& previous = byPath();
    std::unordered_set<std::string> unchanged;
    bool filesUnchanged = true;
    for (const EntryPtr& entry : next.entries_) {
        const auto found = previous.find(entry->path);
        const bool same =
            found != previous.end() && found->second->stamp == entry->stamp && found->second->root == entry->root;
        // A new or changed file might match another one, so the earlier comparison no longer
        // covers the library. Apps do not matter here, and a file that has vanished does not reset
        // the flag either.
        if (same)
            unchanged.insert(entry->path);
        else if (!entry->app)
            filesUnchanged = false;
    }
    DesktopLibraryScan result(next.entries_,
                              cutGroups(groups_, [&](const std::string& p) { return unchanged.count(p) > 0; }),
                              next.scannedAt_, duplicatesChecked_ && filesUnchanged, next.complete_, next.skipped_);
    result.paths_ = next.paths_;
    return result;
}

bool DesktopLibraryScan::shows(DesktopLibraryCategory category, const DesktopFileEntry& entry,
                               std::int64_t minimumBytes, int days, bool downloadsOnly, const QDateTime& now) const
{
    if (downloadsOnly && entry.area != protocol::library_area::downloads)
        return false;
    // Zero days asks for entries with no known opening time; other values go to the entry's own
    // age test.
    const auto byAge = [&] { return days == 0 ? !entry.opened.has_value() : entry.inactive(days, now); };
    switch (category) {
    case DesktopLibraryCategory::Duplicates:
        return !entry.app && grouped(entry.path);
    case DesktopLibraryCategory::Large:
        return !entry.app && entry.bytes >= minimumBytes;
    case DesktopLibraryCategory::Inactive:
        return !entry.app && byAge();
    case DesktopLibraryCategory::Apps:
        // Negative days list every app, whatever its age.
        return entry.app && (days < 0 || byAge());
    }
    return false;
}

bool DesktopLibraryScan::leftOutAsCreatedLately(DesktopLibraryCategory category, const DesktopFileEntry& entry,
                                                int days, bool downloadsOnly, const QDateTime& now) const
{
    const bool dated = category == DesktopLibraryCategory::Inactive || category == DesktopLibraryCategory::Apps;
    // Zero or negative days set no age limit, so creation time cannot be what left the entry out.
    // Files are judged only for the inactive review and apps only for the apps review.
    if (!dated || days <= 0 || entry.app != (category == DesktopLibraryCategory::Apps))
        return false;
    if (downloadsOnly && entry.area != protocol::library_area::downloads)
        return false;
    return entry.createdLately(days, now);
}

std::array<std::int64_t, 4> DesktopLibraryScan::counts(const QDateTime& now) const
{
    // The first call fixes the result for this scan and its plain copies: a later call with
    // another time gets the same numbers.
    std::call_once(cache_->countsOnce, [this, &now] {
        auto& c = cache_->counts;
        // One copy per group stays, so groups of three and two paths add 2 + 1 = 3.
        for (const DuplicateGroup& group : groups_)
            c[0] += static_cast<std::int64_t>(group.size()) - 1;
        // Run on the UI thread when a library of 100,000 entries arrives:
        // times compared as numbers, the cutoff worked out once.
        const std::int64_t nowMs = now.toMSecsSinceEpoch();
        // Thirty days are 2,592,000,000 ms, more than 32 bits hold; the 64-bit first factor keeps
        // the whole product in 64 bits.
        const std::int64_t cutoffMs = nowMs - std::int64_t{30} * 24 * 3600 * 1000;
        for (const EntryPtr& entry : entries_) {
            c[1] += !entry->app && entry->bytes >= kLargeBytes;
            c[2] += !entry->app && entry->inactive(cutoffMs, nowMs);
            c[3] += entry->app;
        }
    });
    return cache_->counts;
}

// Copies of 5, 5 and 7 bytes give 17 - 7 = 10. Paths without an entry are passed over, and an
// empty group gives 0.
std::int64_t DesktopLibraryScan::freeableBytesOf(const DuplicateGroup& group) const
{
    const auto& entries = byPath();
    std::int64_t sum = 0, largest = 0;
    for (const std::string& path : group) {
        const auto found = entries.find(path);
        if (found == entries.end())
            continue;
        const std::int64_t bytes = std::max<std::int64_t>(0, found->second->bytes);
        // Compares with the room left before adding, since signed overflow is undefined; the sum
        // stops at the largest value instead.
        sum = bytes > std::numeric_limits<std::int64_t>::max() - sum ? std::numeric_limits<std::int64_t>::max()
                                                                     : sum + bytes;
        largest = std::max(largest, bytes);
    }
    return sum - largest;
}

std::int64_t DesktopLibraryScan::freeableDuplicateBytes() const
{
    std::call_once(cache_->freeableOnce, [this] {
        std::int64_t total = 0;
        for (const DuplicateGroup& group : groups_) {
            const std::int64_t extra = freeableBytesOf(group);
            total = extra > std::numeric_limits<std::int64_t>::max() - total ? std::numeric_limits<std::int64_t>::max()
                                                                             : total + extra;
        }
        cache_->freeable = total;
    });
    return cache_->freeable;
}

void DesktopLibraryScan::prepare() const
{
    // Called by name because the total below reaches the index only through a group: without
    // groups it would stay unbuilt until the first lookup.
    byPath();
    freeableDuplicateBytes();
}

}  // namespace bn
