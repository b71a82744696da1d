#include "app/features/photo_scan/application/LibraryAnalysis.h"

#include <QHash>
#include <QThreadPool>

#include "app/core/state/AsyncLoop.h"
#include "base/MainThread.h"

namespace bn {

namespace {

// The result's items with measured replacements, by uri, and the uris of
// the check's skipped items (shared with its other steps).
struct MeasuredItems {
    MediaItems items;
    QHash<QString, std::size_t> index;  // made when the first item changes
    SkippedUris skipped;
    qint64 skippedBefore = 0;  // skipped by earlier steps of the check

    MeasuredItems(const MediaItems& from, SkippedUris uris)
        : items(from),
          skipped(std::move(uris)),
          skippedBefore(qint64(skipped->size()))
    {}
    void skip(const MediaItem& item) { skipped->insert(item.uri); }
    // Items this step skipped that no earlier step had.
    qint64 newlySkipped() const { return qint64(skipped->size()) - skippedBefore; }
    // `measured` is `target` (as held here) with the size the host found:
    // it replaces it unless that size was already known.
    void update(const MediaItem& target, const MediaItem& measured)
    {
        if (measured.size == target.size && measured.sizeKnown == target.sizeKnown)
            return;
        if (index.isEmpty())
            for (std::size_t i = 0; i < items.size(); ++i)
                index.insert(items[i].uri, i);
        if (auto it = index.find(measured.uri); it != index.end())
            items[*it] = measured;
    }
};

// Requests kept in flight ahead of the item being read, so the host can
// measure (and hash) several items at once. Results are still taken one
// after another, in order, with the cancel checks around each.
constexpr std::size_t kMeasureWindow = 32;

using MeasureRequest = std::function<Future<MediaMeasurement>(const MediaItem&)>;

// Where one pass of measurements sits in the progress of the whole check.
struct ProgressSpan {
    qint64 before = 0;  // items done by earlier passes
    qint64 total = 0;   // of the whole check, as far as it is known
};

// Measures `targets` in order with progress; `onMeasured` gets each
// successful measurement; a failed one counts as skipped (a cancel wins).
Future<void> measureEach(MeasureRequest request, std::shared_ptr<const MediaItems> targets,
                         std::shared_ptr<MeasuredItems> work, const QString& stage, ProgressSpan span,
                         CancelCheck cancel, AnalysisItemCallback onItem, AnalysisProgress onProgress,
                         std::function<void(const MediaMeasurement&)> onMeasured)
{
    auto requests = std::make_shared<std::vector<std::optional<Future<MediaMeasurement>>>>(targets->size());
    auto issued = std::make_shared<std::size_t>(0);
    return forEachInOrder(targets->size(), [=](std::size_t i) {
        if (cancel())
            return Future<void>::ready(scanCancelled());
        const MediaItem& target = (*targets)[i];
        onItem(target);
        onProgress(stage, span.before + qint64(i), span.total);
        for (; *issued < targets->size() && *issued < i + kMeasureWindow; ++*issued)
            (*requests)[*issued] = request((*targets)[*issued]);
        const Future<MediaMeasurement> pending = *(*requests)[i];
        (*requests)[i].reset();
        Promise<void> step;
        pending.then([=](const Result<MediaMeasurement>& measured) {
            if (measured.ok()) {
                work->update((*targets)[i], measured->item);
                onMeasured(measured.value());
            } else {
                if (cancel()) {
                    step.complete(scanCancelled());
                    return;
                }
                work->skip(target);
            }
            if (cancel()) {
                step.complete(scanCancelled());
                return;
            }
            onProgress(stage, span.before + qint64(i) + 1, span.total);
            step.complete(ok());
        });
        return step.future();
    });
}

// Items per "measureMany" call, and the calls kept in flight: enough for the
// host to hash on all its threads while one answer is being taken in.
constexpr std::size_t kMeasureBatch = 256;
constexpr std::size_t kBatchWindow = 8;

// Like measureEach, but many items per host call, with a digest (of the
// first `head` bytes when given). A batch the host refuses is measured item
// by item, and once the host turns out not to know the batch method at all,
// so is every batch after it. Progress and the cancel checks come per batch.
Future<void> measureBatched(std::shared_ptr<MediaGateway> gateway, QString token, std::optional<qint64> head,
                            std::shared_ptr<const MediaItems> targets, std::shared_ptr<MeasuredItems> work,
                            const QString& stage, ProgressSpan span, CancelCheck cancel, AnalysisItemCallback onItem,
                            AnalysisProgress onProgress, std::function<void(const MediaMeasurement&)> onMeasured)
{
    using Batch = std::vector<std::optional<MediaMeasurement>>;
    const std::size_t count = (targets->size() + kMeasureBatch - 1) / kMeasureBatch;
    const auto slice = [targets](std::size_t b) {
        const auto from = targets->begin() + std::ptrdiff_t(b * kMeasureBatch);
        const auto to = targets->begin() + std::ptrdiff_t(std::min(targets->size(), (b + 1) * kMeasureBatch));
        return std::make_shared<const MediaItems>(from, to);
    };
    auto requests = std::make_shared<std::vector<std::optional<Future<Batch>>>>(count);
    auto issued = std::make_shared<std::size_t>(0);
    auto oneByOne = std::make_shared<bool>(false);
    const MeasureRequest single = [gateway, token, head](const MediaItem& item) {
        return head ? gateway->measureHead(token, item, *head) : gateway->measure(token, item, true);
    };
    return forEachInOrder(count, [=](std::size_t b) {
        if (cancel())
            return Future<void>::ready(scanCancelled());
        const auto items = slice(b);
        const ProgressSpan here{span.before + qint64(b * kMeasureBatch), span.total};
        if (*oneByOne)
            return measureEach(single, items, work, stage, here, cancel, onItem, onProgress, onMeasured);
        onItem(items->front());
        onProgress(stage, here.before, span.total);
        for (; *issued < count && *issued < b + kBatchWindow; ++*issued)
            (*requests)[*issued] = gateway->measureMany(token, *slice(*issued), head);
        const Future<Batch> pending = *(*requests)[b];
        (*requests)[b].reset();
        Promise<void> step;
        pending.then([=](const Result<Batch>& measured) {
            if (cancel()) {
                step.complete(scanCancelled());
                return;
            }
            if (!measured.ok()) {
                *oneByOne = *oneByOne || measured.error().kind == ErrorKind::NotImplemented;
                measureEach(single, items, work, stage, here, cancel, onItem, onProgress, onMeasured)
                    .then([step](const Result<void>& done) { step.complete(done); });
                return;
            }
            for (std::size_t i = 0; i < items->size(); ++i) {
                if (const auto& one = measured.value()[i]) {
                    work->update((*items)[i], one->item);
                    onMeasured(*one);
                } else {
                    work->skip((*items)[i]);
                }
            }
            onProgress(stage, here.before + qint64(items->size()), span.total);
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
        return duplicates(result, token, std::move(cancel), std::move(onItem), std::move(onProgress),
                          std::make_shared<QSet<QString>>());
    case CleanupCategory::Similar: {
        auto skipped = std::make_shared<QSet<QString>>();
        if (result->duplicatesChecked())
            return similar(result, std::move(cancel), std::move(onItem), std::move(onProgress), skipped);
        // Extra exact copies never count as similar: without the duplicate
        // groups the copies would be, so they are found first.
        // The analysis may be gone by then; the second step runs on its own copy.
        Promise<ScanResultPtr> promise;
        duplicates(result, token, cancel, onItem, onProgress, skipped)
            .then([=, analysis = *this](const Result<ScanResultPtr>& checked) mutable {
                if (!checked)
                    return promise.complete(checked.error()), void();
                analysis.similar(checked.value(), cancel, onItem, onProgress, skipped)
                    .then([promise](const Result<ScanResultPtr>& done) { promise.complete(done); });
            });
        return promise.future();
    }
    case CleanupCategory::LargeFiles:
        return sizes(result, token, std::move(cancel), std::move(onItem), std::move(onProgress));
    default:
        return Future<ScanResultPtr>::ready(result);
    }
}

namespace {

// Runs `work` on a pool thread and `then` with its result on the main
// thread: the steps of a check that touch every item (tens of milliseconds at
// tens of thousands of photos) stay off the window's event loop.
template <class Work, class Then>
void offMainThread(Work work, Then then)
{
    QThreadPool::globalInstance()->start([work = std::move(work), then = std::move(then)]() mutable {
        postToMain([value = work(), then = std::move(then)]() mutable { then(std::move(value)); });
    });
}

// The state of one duplicate check, shared by its steps.
struct DuplicateCheck {
    std::shared_ptr<MediaGateway> gateway;
    QString token;
    CancelCheck cancel;
    AnalysisItemCallback onItem;
    AnalysisProgress onProgress;
    ScanResultPtr result;
    Promise<ScanResultPtr> promise;
    std::shared_ptr<MeasuredItems> work;
    std::shared_ptr<const MediaItems> members;
    std::vector<std::pair<MediaItem, QString>> heads;
    QHash<QString, QString> digests;

    // Counts a measurement without a digest as skipped.
    void noteMissing(const MediaMeasurement& measured)
    {
        if (!measured.digest)
            work->skip(measured.item);
    }
    bool cancelled()
    {
        if (!cancel())
            return false;
        promise.complete(scanCancelled());
        return true;
    }
};

// First the head of every member: photos that differ nearly always differ
// there, so only the members whose size and head match another's are read in
// full, and the groups are made from those full digests.
void readHeads(const std::shared_ptr<DuplicateCheck>& check);
void readFull(const std::shared_ptr<DuplicateCheck>& check, std::shared_ptr<const MediaItems> full);
void groupFull(const std::shared_ptr<DuplicateCheck>& check);

void readHeads(const std::shared_ptr<DuplicateCheck>& check)
{
    const auto gateway = check->gateway;
    const QString token = check->token;
    const qint64 count = qint64(check->members->size());
    measureBatched(gateway, token, kHeadDigestBytes, check->members, check->work, kComparingStage, {0, count},
                   check->cancel, check->onItem, check->onProgress,
                   [check](const MediaMeasurement& measured) {
                       if (measured.digest)
                           check->heads.emplace_back(measured.item, *measured.digest);
                       check->noteMissing(measured);
                   })
        .then([check](const Result<void>& read) {
            if (!read) {
                check->promise.complete(read.error());
                return;
            }
            offMainThread([check] { return std::make_shared<const MediaItems>(fullDigestLookups(check->heads)); },
                          [check](std::shared_ptr<const MediaItems> full) {
                              if (!check->cancelled())
                                  readFull(check, std::move(full));
                          });
        });
}

void readFull(const std::shared_ptr<DuplicateCheck>& check, std::shared_ptr<const MediaItems> full)
{
    const auto gateway = check->gateway;
    const QString token = check->token;
    const qint64 before = qint64(check->members->size());
    measureBatched(gateway, token, std::nullopt, full, check->work, kComparingStage,
                   {before, before + qint64(full->size())}, check->cancel, check->onItem, check->onProgress,
                   [check](const MediaMeasurement& measured) {
                       if (measured.digest)
                           check->digests.insert(measured.item.uri, *measured.digest);
                       check->noteMissing(measured);
                   })
        .then([check](const Result<void>& read) {
            if (!read) {
                check->promise.complete(read.error());
                return;
            }
            groupFull(check);
        });
}

// Every digest is known now, and nothing else touches the check's items or
// digests: grouping and the analysed result are made on a pool thread.
void groupFull(const std::shared_ptr<DuplicateCheck>& check)
{
    offMainThread(
        [check] {
            ScanResult::Analysis analysis;
            analysis.duplicates = groupDigested(check->work->items, check->digests);
            analysis.measuredItems = std::move(check->work->items);
            analysis.extraSkipped = check->work->newlySkipped();
            // What only the check needed is freed here, not on the window's thread.
            check->work->index = {};
            check->heads = {};
            check->digests = {};
            check->members.reset();
            return check->result->analyzed(std::move(analysis));
        },
        [check](ScanResultPtr analysed) {
            if (!check->cancelled())
                check->promise.complete(std::move(analysed));
        });
}

}  // namespace

Future<ScanResultPtr> LibraryAnalysis::duplicates(const ScanResultPtr& result, const QString& token, CancelCheck cancel,
                                                  AnalysisItemCallback onItem, AnalysisProgress onProgress,
                                                  SkippedUris skipped)
{
    auto check = std::make_shared<DuplicateCheck>();
    check->gateway = gateway_;
    check->token = token;
    check->cancel = std::move(cancel);
    check->onItem = std::move(onItem);
    check->onProgress = std::move(onProgress);
    check->result = result;
    const Future<ScanResultPtr> future = check->promise.future();
    // The candidates and the index of the items are made on a pool thread too.
    offMainThread(
        [result, skipped = std::move(skipped)] {
            auto members = std::make_shared<MediaItems>();
            for (const MediaItems& group : duplicatePreGroups(result->items()))
                members->insert(members->end(), group.begin(), group.end());
            return std::make_pair(std::shared_ptr<const MediaItems>(std::move(members)),
                                  std::make_shared<MeasuredItems>(result->items(), skipped));
        },
        [check](std::pair<std::shared_ptr<const MediaItems>, std::shared_ptr<MeasuredItems>> prepared) {
            check->members = std::move(prepared.first);
            check->work = std::move(prepared.second);
            if (!check->cancelled())
                readHeads(check);
        });
    return future;
}

FingerprintLookup LibraryAnalysis::fingerprintLookup(CancelCheck cancel, SkippedUris unavailable) const
{
    return [gateway = gateway_, cache = cache_, cancel, unavailable](const MediaItem& item) {
        using Print = std::optional<VisualFingerprint>;
        if (cache->contains(item))
            return Future<Print>::ready(cache->get(item));
        const auto missing = [unavailable, uri = item.uri] {
            if (unavailable)
                unavailable->insert(uri);
            return Print();
        };
        Promise<Print> promise;
        gateway->thumbnail(item.uri).then([=](const Result<std::optional<QByteArray>>& bytes) {
            if (!bytes.ok()) {
                promise.complete(cancel() ? Result<Print>(scanCancelled()) : Result<Print>(missing()));
                return;
            }
            if (cancel()) {
                promise.complete(scanCancelled());
                return;
            }
            if (!bytes.value()) {
                promise.complete(missing());
                return;
            }
            // Decoded on a pool thread; the cache is only touched here.
            QThreadPool::globalInstance()->start([=, encoded = *bytes.value()] {
                Result<Print> print = VisualFingerprint::read(encoded, item);
                postToMain([=, print = std::move(print)] {
                    if (!print) {
                        promise.complete(missing());
                        return;
                    }
                    cache->put(item, print.value());
                    promise.complete(print.value());
                });
            });
        });
        return promise.future();
    };
}

Future<ScanResultPtr> LibraryAnalysis::similar(const ScanResultPtr& result, CancelCheck cancel,
                                               AnalysisItemCallback onItem, AnalysisProgress onProgress,
                                               SkippedUris skipped)
{
    Promise<ScanResultPtr> promise;
    const qint64 before = qint64(skipped->size());
    findSimilarPhotos(result->items(), cancel, result->duplicates(), fingerprintLookup(cancel, skipped),
                      [onItem, onProgress](const MediaItem& item, int done, int total) {
                          onItem(item);
                          onProgress(kSimilarStage, done, total);
                      })
        .then([promise, result, skipped, before](const Result<MediaGroups>& groups) {
            if (!groups) {
                promise.complete(groups.error());
                return;
            }
            ScanResult::Analysis analysis;
            analysis.similar = groups.value();
            // Photos whose thumbnail could not be had were not compared, as
            // a duplicate without a digest; a photo without a usable
            // fingerprint (too plain) was compared and is no skip.
            analysis.extraSkipped = qint64(skipped->size()) - before;
            promise.complete(result->analyzed(std::move(analysis)));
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
    auto work = std::make_shared<MeasuredItems>(result->items(), std::make_shared<QSet<QString>>());
    Promise<ScanResultPtr> promise;
    const auto gateway = gateway_;
    measureEach([gateway, token](const MediaItem& item) { return gateway->measure(token, item, false); }, unknown, work,
                kMeasuringStage, {0, qint64(unknown->size())}, cancel, onItem, onProgress,
                [](const MediaMeasurement&) {})
        .then([=](const Result<void>& measured) {
            if (!measured) {
                promise.complete(measured.error());
                return;
            }
            ScanResult::Analysis analysis;
            analysis.measuredItems = work->items;
            analysis.extraSkipped = work->newlySkipped();
            analysis.sizesChecked = true;
            promise.complete(result->analyzed(std::move(analysis)));
        });
    return promise.future();
}

}  // namespace bn
