/*
 * Creates scan results, answers questions about them and derives new ones without changing the
 * old. Every result passes through make, which supplies a lineage when the fields carry none. The
 * methods without and analyzed copy the current fields and so keep the lineage, while refreshed
 * starts from blank fields and gets a new one. The checked flags travel with the groups: a derived
 * result may keep a flag only while the groups it carries over still answer for its items.
 */
#include "app/features/photo_scan/domain/ScanResult.h"

#include <QHash>
#include <algorithm>

#include "app/core/utils/ByteFormat.h"
#include "app/features/photo_large_files/domain/LargeFiles.h"
#include "app/features/photo_screenshots/domain/MediaFlags.h"
#include "app/features/photo_similar/domain/SimilarPhotos.h"

namespace bn {

namespace {

MediaItems flatten(const MediaGroups& groups)
{
    MediaItems all;
    for (const MediaItems& group : groups)
        all.insert(all.end(), group.begin(), group.end());
    return all;
}

template <class Test>
MediaItems filtered(const MediaItems& items, Test test)
{
    MediaItems kept;
    std::copy_if(items.begin(), items.end(), std::back_inserter(kept), test);
    return kept;
}

// True for an empty list as well, so a result without items counts as having its sizes checked.
bool allSizesKnown(const MediaItems& items)
{
    return std::all_of(items.begin(), items.end(), [](const MediaItem& i) { return i.sizeKnown; });
}

// A library image that may be compared byte for byte.
bool isComparableImage(const MediaItem& item) { return item.isImage() && !item.isDocument && item.exactComparable; }

}  // namespace

ScanResultPtr ScanResult::make(Fields fields)
{
    // ScanLineage has no content, so only the identity of the pointer tells one lineage from
    // another. Fields copied from an existing result arrive with theirs set and keep it.
    if (!fields.lineage)
        fields.lineage = std::make_shared<const ScanLineage>();
    // The constructor is private, which rules out std::make_shared here.
    return ScanResultPtr(new ScanResult(std::move(fields)));
}

bool ScanResult::sizesChecked() const { return f_.sizesChecked || allSizesKnown(f_.items); }

bool ScanResult::isChecked(CleanupCategory category) const
{
    switch (category) {
    case CleanupCategory::Duplicates:
        return f_.duplicatesChecked;
    case CleanupCategory::Similar:
        return f_.similarChecked;
    case CleanupCategory::LargeFiles:
        return sizesChecked();
    // These categories are filtered from the items on demand in categoryItems, so there is no
    // check to wait for.
    default:
        return true;
    }
}

qint64 ScanResult::accessibleMediaBytes() const
{
    qint64 sum = 0;
    for (const MediaItem& item : f_.items)
        if (!item.isDocument)
            sum = saturatingAdd(sum, item.size);
    return sum;
}

// One library item of unknown size makes the whole sum unknown, whereas accessibleMediaBytes adds
// whatever size the item holds. Documents affect neither.
std::optional<qint64> ScanResult::knownMediaBytes() const
{
    for (const MediaItem& item : f_.items)
        if (!item.isDocument && !item.sizeKnown)
            return std::nullopt;
    return accessibleMediaBytes();
}

MediaItems ScanResult::categoryItems(CleanupCategory category, qint64 nowSecs) const
{
    switch (category) {
    case CleanupCategory::Duplicates:
        return flatten(f_.duplicates);
    case CleanupCategory::Similar:
        return flatten(f_.similarGroups);
    case CleanupCategory::LargeFiles:
        return largeFiles(f_.items, f_.minimum);
    case CleanupCategory::Screenshots:
        return filtered(f_.items, isScreenshot);
    case CleanupCategory::ScreenRecordings:
        return filtered(f_.items, isScreenRecording);
    case CleanupCategory::OldPhotos:
        // The only category that depends on nowSecs, so its list can change with time while the
        // result stays the same.
        return filtered(f_.items, [nowSecs](const MediaItem& item) { return isOlderPhoto(item, nowSecs); });
    }
    return {};
}

qint64 ScanResult::reviewBytes(const QSet<QString>& protectedUris, qint64) const
{
    // One pass over the items, copying none: the few duplicate extras and
    // kept first copies are looked up in sets, the rest is tested per item.
    const QSet<QString> extras = suggestedDuplicateSelection(f_.duplicates, protectedUris);
    // The first copy of a group without a protected member is the one to keep, so it is left out
    // even if it qualifies otherwise. In a group [a, b] with a also a large file, a is not
    // counted; if b is protected, b is the kept copy and a may count.
    QSet<QString> keptFirsts;
    for (const MediaItems& group : f_.duplicates)
        if (!group.empty() && std::none_of(group.begin(), group.end(), [&](const MediaItem& i) {
                return protectedUris.contains(i.uri);
            }))
            keptFirsts.insert(group.front().uri);
    qint64 sum = 0;
    for (const MediaItem& item : f_.items) {
        // The reasons are joined in one test per item, so a large screenshot that is also a
        // duplicate extra adds its size once.
        const bool suggested =
            (item.canDelete && (isLargeFile(item, f_.minimum) || isScreenshot(item))) || extras.contains(item.uri);
        if (suggested && !protectedUris.contains(item.uri) && !keptFirsts.contains(item.uri))
            sum = saturatingAdd(sum, item.size);
    }
    return sum;
}

// Takes the item list, minimum and skipped count from the fresh scan and carries over what the
// previous analyses still prove. An item counts as unchanged only if its uri was there before with
// the same, non-empty revision.
ScanResultPtr ScanResult::refreshed(const ScanResult& fresh) const
{
    // Points into f_.items, which stays put because this result is never modified.
    QHash<QString, const MediaItem*> previous;
    for (const MediaItem& item : f_.items)
        previous.insert(item.uri, &item);
    const auto unchangedInPrevious = [&](const MediaItem& item) -> const MediaItem* {
        const MediaItem* before = previous.value(item.uri);
        return before && !item.revision.isEmpty() && item.revision == before->revision ? before : nullptr;
    };

    MediaItems merged;
    QHash<QString, std::size_t> mergedIndex;
    QSet<QString> unchanged;
    MediaItems changed;
    for (const MediaItem& item : fresh.items()) {
        const MediaItem* before = unchangedInPrevious(item);
        MediaItem next = item;
        // A size measured earlier still holds for an unchanged revision, so it need not be
        // measured again.
        if (before && !item.sizeKnown && before->sizeKnown)
            next = item.measured(before->size);
        // The size before the push is the index the item is about to get. The uri must be read
        // before next is moved from below.
        mergedIndex.insert(next.uri, merged.size());
        if (before)
            unchanged.insert(next.uri);
        else
            changed.push_back(next);
        merged.push_back(std::move(next));
    }

    const auto keep = [&](const MediaGroups& groups, bool anchorRule) {
        MediaGroups kept;
        for (const MediaItems& group : groups) {
            // The first member anchors a similar group, so the group falls with it. With [a, b, c]
            // and b changed, both kinds keep [a, c]; with a changed, duplicates keep [b, c] and
            // the similar group is dropped.
            if (anchorRule && (group.empty() || !unchanged.contains(group.front().uri)))
                continue;
            MediaItems members;
            // Members are taken from merged rather than from the old group, so they carry the
            // fresh record and any size carried over.
            for (const MediaItem& item : group)
                if (unchanged.contains(item.uri))
                    members.push_back(merged[mergedIndex.value(item.uri)]);
            if (members.size() >= 2)
                kept.push_back(std::move(members));
        }
        return kept;
    };

    const bool changedComparable = std::any_of(changed.begin(), changed.end(), isComparableImage);
    const bool changedImage =
        std::any_of(changed.begin(), changed.end(), [](const MediaItem& i) { return i.isImage() && !i.isDocument; });
    const bool anchorsKept = std::all_of(f_.similarGroups.begin(), f_.similarGroups.end(), [&](const MediaItems& g) {
        return !g.empty() && unchanged.contains(g.front().uri);
    });
    const bool changedUnknown =
        std::any_of(changed.begin(), changed.end(), [](const MediaItem& i) { return !i.sizeKnown; });

    Fields next;
    next.duplicates = keep(f_.duplicates, false);
    next.similarGroups = keep(f_.similarGroups, true);
    // A new or changed comparable image may match any other, so the check has to run again. Items
    // that merely disappeared do not clear this flag.
    next.duplicatesChecked = f_.duplicatesChecked && !changedComparable;
    // Stricter than for duplicates: any changed library image clears the flag, and so does the
    // loss of an anchor, because dropping its group leaves the remaining members ungrouped.
    next.similarChecked = f_.similarChecked && !changedImage && anchorsKept;
    // An unchanged item of unknown size does not reopen a finished size check; a changed one does.
    next.sizesChecked = allSizesKnown(merged) || (f_.sizesChecked && !changedUnknown);
    // The move must come after both keep calls and allSizesKnown, which read merged.
    next.items = std::move(merged);
    next.minimum = fresh.minimum();
    next.skipped = fresh.skipped();
    return make(std::move(next));
}

ScanResultPtr ScanResult::without(const QSet<QString>& uris) const
{
    Fields next = f_;
    next.items = filtered(f_.items, [&](const MediaItem& i) { return !uris.contains(i.uri); });
    const auto cut = [&](const MediaGroups& groups, bool anchorRule) {
        MediaGroups kept;
        for (const MediaItems& group : groups) {
            if (anchorRule && !group.empty() && uris.contains(group.front().uri))
                continue;
            MediaItems rest = filtered(group, [&](const MediaItem& i) { return !uris.contains(i.uri); });
            if (rest.size() >= 2)
                kept.push_back(std::move(rest));
        }
        return kept;
    };
    next.duplicates = cut(f_.duplicates, false);
    next.similarGroups = cut(f_.similarGroups, true);
    // Removing b from a similar group [a, b, c] leaves [a, c] and the flag stands. Removing a
    // drops the group and clears the flag, since b and c may still resemble each other.
    next.similarChecked =
        f_.similarChecked && std::none_of(f_.similarGroups.begin(), f_.similarGroups.end(), [&](const MediaItems& g) {
            return !g.empty() && uris.contains(g.front().uri);
        });
    return make(std::move(next));
}

ScanResultPtr ScanResult::markedStale() const
{
    Fields next = f_;
    next.stale = true;
    return make(std::move(next));
}

// An absent optional leaves the earlier groups and flag as they are. One that holds an empty list
// means the check ran and found nothing, so it replaces the groups and sets the flag.
ScanResultPtr ScanResult::analyzed(Analysis analysis) const
{
    Fields next = f_;
    if (analysis.measuredItems)
        next.items = std::move(*analysis.measuredItems);
    if (analysis.duplicates) {
        next.duplicates = std::move(*analysis.duplicates);
        next.duplicatesChecked = true;
    }
    if (analysis.similar) {
        next.similarGroups = std::move(*analysis.similar);
        next.similarChecked = true;
    }
    // Extra exact copies never stay in a similar group, whichever check ran first.
    next.similarGroups = withoutDuplicateExtras(next.similarGroups, next.duplicates);
    if (analysis.sizesChecked)
        next.sizesChecked = *analysis.sizesChecked;
    // Adds to the count the scan already had, stopping at the limit instead of overflowing.
    next.skipped = saturatingAdd(next.skipped, analysis.extraSkipped);
    return make(std::move(next));
}

nlohmann::ordered_json ScanResult::toJson() const
{
    // Groups are written as uris only, since the full records already stand under "items". The
    // ordered_json type keeps the keys in the order they are assigned.
    const auto uriGroups = [](const MediaGroups& groups) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const MediaItems& group : groups) {
            nlohmann::ordered_json uris = nlohmann::ordered_json::array();
            for (const MediaItem& item : group)
                uris.push_back(item.uri.toStdString());
            list.push_back(uris);
        }
        return list;
    };
    nlohmann::ordered_json json;
    json["items"] = nlohmann::ordered_json::array();
    for (const MediaItem& item : f_.items)
        json["items"].push_back(item.toJson());
    json["duplicates"] = uriGroups(f_.duplicates);
    json["similar"] = uriGroups(f_.similarGroups);
    json["minimum"] = f_.minimum;
    json["skipped"] = f_.skipped;
    json["duplicatesChecked"] = f_.duplicatesChecked;
    json["similarChecked"] = f_.similarChecked;
    json["sizesChecked"] = f_.sizesChecked;
    return json;
}

}  // namespace bn
