/*
 * Turns a library into groups of similar photos. Candidates are filtered first, then handled
 * strictly one at a time: each waits for its fingerprint, joins an anchor in the tree and is added
 * to that anchor's list. The steps share one heap-allocated state, which the callbacks keep alive.
 * Lookups run ahead of placement, but their completion order never affects the groups.
 */
#include "app/features/photo_similar/domain/SimilarPhotos.h"

#include <QSet>
#include <memory>
#include <vector>

#include "app/core/state/AsyncLoop.h"
#include "app/features/photo_screenshots/domain/MediaFlags.h"
#include "app/features/photo_similar/domain/AnchorTree.h"

namespace bn {

namespace {

QSet<QString> duplicateExtras(const MediaGroups& duplicates)
{
    QSet<QString> extras;
    // Starts at 1, so the first copy in each group is not an extra and can still be a candidate.
    for (const MediaItems& group : duplicates)
        for (std::size_t i = 1; i < group.size(); ++i)
            extras.insert(group[i].uri);
    return extras;
}

}  // namespace

MediaItems similarCandidates(const MediaItems& items, const MediaGroups& duplicates)
{
    const QSet<QString> excluded = duplicateExtras(duplicates);
    MediaItems candidates;
    for (const MediaItem& item : items)
        if (item.isImage() && !item.isDocument && !isScreenshot(item) && !excluded.contains(item.uri))
            candidates.push_back(item);
    return candidates;
}

Future<MediaGroups> findSimilarPhotos(const MediaItems& items, CancelCheck cancel, const MediaGroups& duplicates,
                                      FingerprintLookup lookup, SimilarProgress progress)
{
    using Print = std::optional<VisualFingerprint>;
    struct Run {
        MediaItems candidates;
        AnchorTree tree;
        MediaGroups members;  // per anchor
        std::vector<std::optional<Future<Print>>> lookups;
        std::size_t issued = 0;
    };
    auto run = std::make_shared<Run>();
    run->candidates = similarCandidates(items, duplicates);
    run->lookups.resize(run->candidates.size());
    const int total = int(run->candidates.size());

    Promise<MediaGroups> promise;
    forEachInOrder(run->candidates.size(), [=](std::size_t j) {
        // Checked before new lookups are issued, and again once the fingerprint arrives, since the
        // wait may be long.
        if (cancel())
            return Future<void>::ready(scanCancelled());
        const MediaItem& item = run->candidates[j];
        if (progress)
            progress(item, int(j), total);
        // The fingerprints of the next photos are asked for meanwhile; the
        // photos still join the tree one after another, in item order.
        for (; run->issued < run->candidates.size() && run->issued < j + kLookupWindow; ++run->issued)
            run->lookups[run->issued] = lookup(run->candidates[run->issued]);
        const Future<Print> pending = *run->lookups[j];
        // Placed photos give up their slot, so at most 64 futures are held at a time.
        run->lookups[j].reset();
        Promise<void> step;
        pending.then([=](const Result<Print>& print) {
            if (cancel()) {
                step.complete(scanCancelled());
                return;
            }
            const MediaItem& photo = run->candidates[j];
            // A low-contrast print resembles nothing, not even an identical one, so in the tree it
            // would only make a useless anchor. Skipped and failed photos still count as done, and
            // do not stop the run.
            if (print.ok() && print.value() && print.value()->contrast >= kMinimumContrast) {
                const std::size_t anchor = run->tree.add(*print.value());
                // Anchor indexes grow by one, in step with members. With 3 lists, index 3 means a
                // new anchor and opens the fourth, while 0 to 2 join an existing list.
                if (anchor == run->members.size())
                    run->members.emplace_back();
                run->members[anchor].push_back(photo);
            }
            if (progress)
                progress(photo, int(j) + 1, total);
            step.complete(ok());
        });
        return step.future();
    }).then([promise, run](const Result<void>& done) {
        if (!done) {
            promise.complete(done.error());
            return;
        }
        MediaGroups groups;
        // An anchor nobody joined has a list of one and is no group.
        for (const MediaItems& members : run->members)
            if (members.size() >= 2)
                groups.push_back(members);
        promise.complete(groups);
    });
    return promise.future();
}

MediaGroups withoutDuplicateExtras(const MediaGroups& similar, const MediaGroups& duplicates)
{
    const QSet<QString> extras = duplicateExtras(duplicates);
    MediaGroups kept;
    for (const MediaItems& group : similar) {
        // Members were matched against the front photo, not each other, so without it nothing ties
        // them together.
        if (group.empty() || extras.contains(group.front().uri))
            continue;
        MediaItems rest;
        for (const MediaItem& item : group)
            if (!extras.contains(item.uri))
                rest.push_back(item);
        // With B an extra, A, B, C becomes A, C, while A, B is dropped.
        if (rest.size() >= 2)
            kept.push_back(std::move(rest));
    }
    return kept;
}

}  // namespace bn
