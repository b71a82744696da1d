/*
 * Finds identical photos by narrowing: items are grouped by a cheap key, and only members of
 * groups of at least two go on to a digest. findDuplicates runs the whole path, from
 * duplicateLookups through one digest request per item to groupByDigest. The other functions let a
 * caller run the stages itself, with a digest of the file heads in between. The two selection
 * functions rely on the order groupByDigest leaves, because they treat a group's first item as the
 * copy to keep.
 */
#include "app/features/photo_duplicates/domain/ExactDuplicates.h"

#include <QHash>
#include <algorithm>
#include <memory>

#include "app/core/state/AsyncLoop.h"

namespace bn {

namespace {

// Collects items per key in first-seen key order. The items stay in the
// caller's list, which must outlive this, and are copied once, into the
// groups that are taken.
template <class Key>
class OrderedGroups {
public:
    explicit OrderedGroups(std::size_t expected) { index_.reserve(qsizetype(expected)); }
    void add(const Key& key, const MediaItem& item)
    {
        auto it = index_.find(key);
        if (it == index_.end()) {
            // The hash stores a position rather than a pointer, since groups_ may move its
            // elements as it grows. The hash itself has no useful order; groups_ is what keeps the
            // keys as first seen.
            it = index_.insert(key, int(groups_.size()));
            groups_.emplace_back();
        }
        groups_[std::size_t(*it)].push_back(&item);
    }
    MediaGroups atLeastTwo() const
    {
        MediaGroups kept;
        for (const auto& group : groups_)
            if (group.size() >= 2) {
                MediaItems& copy = kept.emplace_back();
                copy.reserve(group.size());
                for (const MediaItem* item : group)
                    copy.push_back(*item);
            }
        return kept;
    }
    // The members of the groups of at least two, group after group.
    MediaItems membersOfAtLeastTwo() const
    {
        MediaItems members;
        for (const auto& group : groups_)
            if (group.size() >= 2)
                for (const MediaItem* item : group)
                    members.push_back(*item);
        return members;
    }

private:
    QHash<Key, int> index_;
    std::vector<std::vector<const MediaItem*>> groups_;
};

bool hasProtected(const MediaItems& group, const QSet<QString>& protectedUris)
{
    return std::any_of(group.begin(), group.end(),
                       [&](const MediaItem& item) { return protectedUris.contains(item.uri); });
}

void oldestFirst(MediaItems& group)
{
    std::stable_sort(group.begin(), group.end(), [](const MediaItem& a, const MediaItem& b) {
        // The uri breaks ties between equal dates, so which copy comes first doesn't depend on the
        // input order.
        return a.date != b.date ? a.date < b.date : a.uri < b.uri;
    });
}

}  // namespace

bool isDuplicateCandidate(const MediaItem& item)
{
    return item.isImage() && !item.isDocument && item.exactComparable && !(item.sizeKnown && item.size < 1);
}

MediaGroups duplicatePreGroups(const MediaItems& items)
{
    // Real copies must never land under different keys, so one item lacking a value changes the
    // key for all. Sizes 10, 10 and 20, all known, give one group of two. If one size is unknown,
    // width and height are used instead; if some candidate also lacks a dimension, all candidates
    // form a single group and each needs a digest.
    bool allSized = true;
    bool anyUnmeasured = false;
    for (const MediaItem& item : items)
        if (isDuplicateCandidate(item)) {
            allSized = allSized && item.sizeKnown;
            anyUnmeasured = anyUnmeasured || item.width <= 0 || item.height <= 0;
        }
    // One kind of key for the whole call: the size, one group of every
    // image, or the dimensions.
    OrderedGroups<std::pair<qint64, qint64>> groups(items.size());
    for (const MediaItem& item : items) {
        if (!isDuplicateCandidate(item))
            continue;
        if (allSized)
            groups.add({item.size, 0}, item);
        else if (anyUnmeasured)
            groups.add({0, 0}, item);
        else
            groups.add({item.width, item.height}, item);
    }
    return groups.atLeastTwo();
}

MediaGroups groupByDigest(const std::vector<std::pair<MediaItem, QString>>& digested)
{
    OrderedGroups<std::pair<qint64, QString>> groups(digested.size());
    // The binding has to be a reference: the groups keep the address of each item, and a copy
    // would be gone after its turn of the loop.
    for (const auto& [item, digest] : digested)
        groups.add({item.size, digest}, item);
    MediaGroups kept = groups.atLeastTwo();
    for (MediaItems& group : kept)
        oldestFirst(group);
    return kept;
}

MediaItems duplicateLookups(const MediaItems& items)
{
    // Size is the only key here, so an item whose size still reads 0 is left out, whereas
    // duplicatePreGroups can fall back to other keys.
    OrderedGroups<qint64> bySize(items.size());
    for (const MediaItem& item : items)
        if (item.isImage() && !item.isDocument && item.size >= 1 && item.exactComparable)
            bySize.add(item.size, item);
    return bySize.membersOfAtLeastTwo();
}

MediaItems fullDigestLookups(const std::vector<std::pair<MediaItem, QString>>& headDigested)
{
    OrderedGroups<std::pair<qint64, QString>> groups(headDigested.size());
    for (const auto& [item, digest] : headDigested)
        groups.add({item.size, digest}, item);
    return groups.membersOfAtLeastTwo();
}

Future<MediaGroups> findDuplicates(const MediaItems& items, CancelCheck cancel, DigestLookup digest,
                                   CountProgress progress)
{
    auto lookups = std::make_shared<const MediaItems>(duplicateLookups(items));
    auto digested = std::make_shared<std::vector<std::pair<MediaItem, QString>>>();
    const int total = int(lookups->size());

    Promise<MediaGroups> promise;
    forEachInOrder(lookups->size(), [=](std::size_t i) {
        if (cancel())
            return Future<void>::ready(scanCancelled());
        Promise<void> step;
        digest((*lookups)[i]).then([=](const Result<std::optional<QString>>& found) {
            // Cancelling is checked again because it may have happened while the digest was on its
            // way; the answer is then dropped and the step fails.
            if (cancel()) {
                step.complete(scanCancelled());
                return;
            }
            // A failed or absent digest just leaves the item out of the grouping. It still counts
            // as progress, and the run goes on.
            if (found.ok() && found.value())
                digested->emplace_back((*lookups)[i], *found.value());
            if (progress)
                progress(int(i) + 1, total);
            step.complete(ok());
        });
        return step.future();
    }).then([promise, digested](const Result<void>& done) {
        if (!done)
            promise.complete(done.error());
        else
            promise.complete(groupByDigest(*digested));
    });
    return promise.future();
}

QSet<QString> suggestedDuplicateSelection(const MediaGroups& groups, const QSet<QString>& protectedUris)
{
    QSet<QString> selection;
    for (const MediaItems& group : groups) {
        // At least one copy in each group stays unselected. Of deletable copies A, B and C, this
        // picks B and C when none is protected, but A and C when B is.
        const std::size_t from = hasProtected(group, protectedUris) ? 0 : 1;
        for (std::size_t i = from; i < group.size(); ++i)
            if (group[i].canDelete && !protectedUris.contains(group[i].uri))
                selection.insert(group[i].uri);
    }
    return selection;
}

QStringList selectGroupExtras(const MediaItems& group, const QStringList& selection, const QSet<QString>& protectedUris)
{
    QStringList copy = selection;
    if (group.empty())
        return copy;
    // This drops protected uris from the whole selection, not just those of this group.
    copy.removeIf([&](const QString& uri) { return protectedUris.contains(uri); });
    std::size_t from = 0;
    if (!hasProtected(group, protectedUris)) {
        // The kept copy is unticked even if it was selected before, so the group can't end up
        // fully selected.
        copy.removeAll(group.front().uri);
        from = 1;
    }
    for (std::size_t i = from; i < group.size() && copy.size() < kMaxDeletionSelection; ++i)
        if (group[i].canDelete && !protectedUris.contains(group[i].uri) && !copy.contains(group[i].uri))
            copy.push_back(group[i].uri);
    return copy;
}

}  // namespace bn
