#include "app/features/photo_scan/application/LibraryAnalysis.h"

#include <QHash>
#include <QThreadPool>

#include "app/core/state/AsyncLoop.h"
#include "base/MainThread.h"

namespace bn {

namespace {

// The result's items with measured replacements, by uri.
struct MeasuredItems {
    MediaItems items;
    QHash<QString, std::size_t> index;
    qint64 skipped = 0;

    explicit MeasuredItems(const MediaItems& from) : items(from)
    {
        for (std::size_t i = 0; i < items.size(); ++i)
            index.insert(items[i].uri, i);
    }
    void replace(const MediaItem& item)
    {
        if (auto it = index.find(item.uri); it != index.end())
            items[*it] = item;
    }
};

// Requests kept in flight ahead of the item being read, so the host can
// measure (and hash) several items at once. Results are still taken one
// after another, in order, with the cancel checks around each.
constexpr std::size_t kMeasureWindow = 8;

// Measures `targets` in order with progress; `onMeasured` gets each
// successful measurement; a failed one counts as skipped (a cancel wins).
Future<void> measureEach(const std::shared_ptr<MediaGateway>& gateway, const QString& token, bool digest,
                         std::shared_ptr<const MediaItems> targets, std::shared_ptr<MeasuredItems> work,
                         const QString& stage, CancelCheck cancel, AnalysisItemCallback onItem,
                         AnalysisProgress onProgress, std::function<void(const MediaMeasurement&)> onMeasured)
{
    const qint64 total = qint64(targets->size());
    auto requests = std::make_shared<std::vector<std::optional<Future<MediaMeasurement>>>>(targets->size());
    auto issued = std::make_shared<std::size_t>(0);
    return forEachInOrder(targets->size(), [=](std::size_t i) {
        if (cancel())
            return Future<void>::ready(scanCancelled());
        const MediaItem& target = (*targets)[i];
        onItem(target);
        onProgress(stage, qint64(i), total);
        for (; *issued < targets->size() && *issued < i + kMeasureWindow; ++*issued)
            (*requests)[*issued] = gateway->measure(token, (*targets)[*issued], digest);
        const Future<MediaMeasurement> request = *(*requests)[i];
        (*requests)[i].reset();
        Promise<void> step;
        request.then([=](const Result<MediaMeasurement>& measured) {
            if (measured.ok()) {
                work->replace(measured->item);
                onMeasured(measured.value());
            } else {
                if (cancel()) {
                    step.complete(scanCancelled());
                    return;
                }
                ++work->skipped;
            }
            if (cancel()) {
                step.complete(scanCancelled());
                return;
            }
            onProgress(stage, qint64(i) + 1, total);
            step.complete(ok());
        });
        return step.future();
    });
}

// The digested items grouped as findDuplicates would, in its lookup order.
MediaGroups groupDigested(const MediaItems& items, const QHash<QString, QString>& digests)
{
    MediaItems digested;
    for (const MediaItem& item : items)
        if (digests.contains(item.uri))
            digested.push_back(item);
    std::vector<std::pair<MediaItem, QString>> found;
    for (const MediaItem& item : duplicateLookups(digested))
        found.emplace_back(item, digests.value(item.uri));
    return groupByDigest(found);
}

}  // namespace

Future<ScanResultPtr> LibraryAnalysis::run(const ScanResultPtr& result, CleanupCategory category, const QString& token,
                                           CancelCheck cancel, AnalysisItemCallback onItem, AnalysisProgress onProgress)
{
    switch (category) {
    case CleanupCategory::Duplicates:
        return duplicates(result, token, std::move(cancel), std::move(onItem), std::move(onProgress));
    case CleanupCategory::Similar:
        return similar(result, std::move(cancel), std::move(onItem), std::move(onProgress));
    case CleanupCategory::LargeFiles:
        return sizes(result, token, std::move(cancel), std::move(onItem), std::move(onProgress));
    default:
        return Future<ScanResultPtr>::ready(result);
    }
}

Future<ScanResultPtr> LibraryAnalysis::duplicates(const ScanResultPtr& result, const QString& token, CancelCheck cancel,
                                                  AnalysisItemCallback onItem, AnalysisProgress onProgress)
{
    auto members = std::make_shared<MediaItems>();
    for (const MediaItems& group : duplicatePreGroups(result->items()))
        members->insert(members->end(), group.begin(), group.end());
    auto work = std::make_shared<MeasuredItems>(result->items());
    auto digests = std::make_shared<QHash<QString, QString>>();

    Promise<ScanResultPtr> promise;
    measureEach(gateway_, token, true, members, work, kComparingStage, cancel, onItem, onProgress,
                [work, digests](const MediaMeasurement& measured) {
                    if (measured.digest)
                        digests->insert(measured.item.uri, *measured.digest);
                    else
                        ++work->skipped;
                })
        .then([=](const Result<void>& measured) {
            if (!measured) {
                promise.complete(measured.error());
                return;
            }
            // Every digest is known now. Grouping thousands of them takes tens of
            // milliseconds, so it runs on a pool thread while the window goes on;
            // nothing else touches `work` or `digests` any more.
            std::function<void(MediaGroups)> finish = [=](MediaGroups groups) {
                if (cancel()) {
                    promise.complete(scanCancelled());
                    return;
                }
                ScanResult::Analysis analysis;
                analysis.duplicates = std::move(groups);
                analysis.measuredItems = std::move(work->items);
                analysis.extraSkipped = work->skipped;
                promise.complete(result->analyzed(analysis));
            };
            QThreadPool::globalInstance()->start([work, digests, finish = std::move(finish)]() mutable {
                postToMain([groups = groupDigested(work->items, *digests), finish = std::move(finish)]() mutable {
                    finish(std::move(groups));
                });
            });
        });
    return promise.future();
}

FingerprintLookup LibraryAnalysis::fingerprintLookup(CancelCheck cancel) const
{
    return [gateway = gateway_, cache = cache_, cancel](const MediaItem& item) {
        using Print = std::optional<VisualFingerprint>;
        if (cache->contains(item))
            return Future<Print>::ready(cache->get(item));
        Promise<Print> promise;
        gateway->thumbnail(item.uri).then([=](const Result<std::optional<QByteArray>>& bytes) {
            if (!bytes.ok()) {
                promise.complete(cancel() ? Result<Print>(scanCancelled()) : Result<Print>(Print()));
                return;
            }
            if (cancel()) {
                promise.complete(scanCancelled());
                return;
            }
            const Print print = bytes.value() ? VisualFingerprint::decode(*bytes.value(), item) : Print();
            cache->put(item, print);
            promise.complete(print);
        });
        return promise.future();
    };
}

Future<ScanResultPtr> LibraryAnalysis::similar(const ScanResultPtr& result, CancelCheck cancel,
                                               AnalysisItemCallback onItem, AnalysisProgress onProgress)
{
    Promise<ScanResultPtr> promise;
    findSimilarPhotos(result->items(), cancel, result->duplicates(), fingerprintLookup(cancel),
                      [onItem, onProgress](const MediaItem& item, int done, int total) {
                          onItem(item);
                          onProgress(kSimilarStage, done, total);
                      })
        .then([promise, result](const Result<MediaGroups>& groups) {
            if (!groups) {
                promise.complete(groups.error());
                return;
            }
            ScanResult::Analysis analysis;
            analysis.similar = groups.value();
            promise.complete(result->analyzed(analysis));
        });
    return promise.future();
}

Future<ScanResultPtr> LibraryAnalysis::sizes(const ScanResultPtr& result, const QString& token, CancelCheck cancel,
                                             AnalysisItemCallback onItem, AnalysisProgress onProgress)
{
    auto unknown = std::make_shared<MediaItems>();
    for (const MediaItem& item : result->items())
        if (!item.sizeKnown)
            unknown->push_back(item);
    auto work = std::make_shared<MeasuredItems>(result->items());
    Promise<ScanResultPtr> promise;
    measureEach(gateway_, token, false, unknown, work, kMeasuringStage, cancel, onItem, onProgress,
                [](const MediaMeasurement&) {})
        .then([=](const Result<void>& measured) {
            if (!measured) {
                promise.complete(measured.error());
                return;
            }
            ScanResult::Analysis analysis;
            analysis.measuredItems = work->items;
            analysis.extraSkipped = work->skipped;
            analysis.sizesChecked = true;
            promise.complete(result->analyzed(analysis));
        });
    return promise.future();
}

}  // namespace bn
