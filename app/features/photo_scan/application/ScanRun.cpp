// The scan: access check, the library read through the media scanner, the
// merge with the previous result, the save and the summary.
#include <QHash>

#include "app/core/state/AsyncLoop.h"
#include "app/features/photo_scan/application/MediaScanner.h"
#include "app/features/photo_scan/application/ScanController.h"
#include "app/features/photo_scan/application/ScanMessages.h"
#include "app/features/photo_scan/application/ScanRunState.h"
#include "app/services/Clocks.h"
#include "app/services/LocalDataProviders.h"
#include "app/services/StorageService.h"

namespace bn {

namespace {

// Appends `items`, one entry per uri at the place it first appeared (with the
// latest item), and keeps the last six.
void addRecent(MediaItems& recent, const MediaItems& items)
{
    // By uri: a page holds hundreds of items, each looked for among those before it.
    QHash<QString, std::size_t> at;
    at.reserve(qsizetype(recent.size() + items.size()));
    // Maps each uri to its index in recent. The indexes hold through the loop because entries are
    // replaced in place or appended; trimming waits until the end.
    for (std::size_t i = 0; i < recent.size(); ++i)
        at.insert(recent[i].uri, i);
    for (const MediaItem& item : items) {
        // With recent [a, b] and incoming [b, c], b is replaced where it stands and c is appended,
        // giving [a, b, c]. A uri repeated within items is caught too, since new entries join the
        // map.
        if (auto same = at.constFind(item.uri); same != at.constEnd()) {
            recent[*same] = item;
        } else {
            at.insert(item.uri, recent.size());
            recent.push_back(item);
        }
    }
    // The check is needed: with fewer entries, the end of the erased range would lie before
    // begin().
    if (recent.size() > kRecentItems)
        recent.erase(recent.begin(), recent.end() - std::ptrdiff_t(kRecentItems));
}

}  // namespace

// Settles access first, asking the user only if requestPermission allows it, then hands over to
// runScan. Failures up to that point go through busy.fail; later ones are published by the run
// itself.
Future<void> ScanController::start(bool requestPermission)
{
    if (busy_)
        return Future<void>::ready(ok());
    const Busy busy = beginBusy(scan_text::startFailed);
    auto media = gateway();
    const auto scanWith = [this, busy](const MediaAccess& access) {
        // runScan completes alike for success, failure and cancellation and has already published
        // the outcome, so the busy flag is simply released.
        runScan(access).then(aliveToken(), [busy](const Result<void>&) { busy.finish(); });
    };
    // With nothing granted, picked documents still make a scan.
    const auto afterAccess = [this, media, busy, scanWith](const MediaAccess& access) {
        if (access.grantsAny())
            return scanWith(access);
        media->documents().then(aliveToken(), [this, access, busy, scanWith](const Result<MediaItems>& documents) {
            if (!documents)
                return busy.fail();
            // Neither library access nor picked documents: there is nothing to read, so the start
            // ends as Denied without opening a host session.
            if (documents->empty()) {
                ScanState next = base(ScanStatus::Denied, access, nullptr);
                next.message = scan_text::notGranted;
                setState(std::move(next));
                return busy.finish();
            }
            scanWith(access);
        });
    };
    media->access().then(
        aliveToken(), [this, media, requestPermission, busy, afterAccess](const Result<MediaAccess>& access) {
            if (!access)
                return busy.fail();
            if (!access->supported) {
                setState(base(ScanStatus::Unsupported, access.value(), nullptr));
                return busy.finish();
            }
            // With requestPermission false and nothing granted, this still goes on to the document
            // check instead of stopping.
            if (access->grantsAny() || !requestPermission)
                return afterAccess(access.value());
            setState(base(ScanStatus::Checking, access.value(), nullptr));
            media->requestAccess().then(aliveToken(), [busy, afterAccess](const Result<MediaAccess>& granted) {
                if (!granted)
                    return busy.fail();
                afterAccess(granted.value());
            });
        });
    return busy.done.future();
}

Future<void> ScanController::runScan(const MediaAccess& access)
{
    auto run = std::make_shared<Run>();
    run->gateway = gateway();
    run->startAccess = access;
    // Kept for the whole run: it stays visible during the scan, is the base for the merge, and is
    // shown again after a cancel or an error.
    run->previous = state()->result;
    run->token = makeToken(false);
    sessionToken_ = run->token;
    cancelRequested_ = false;
    // Both flags belong to one run and must be cleared before the first callback; a leftover value
    // would turn this scan into a cancelled or access-changed one.
    changedAccess_.reset();

    ScanState scanning = base(ScanStatus::Scanning, access, run->previous);
    scanning.stage = run->previous ? scan_text::refreshingLibrary : scan_text::readingFiles;
    setState(std::move(scanning));

    const RunEnd end(run);
    const qint64 minimum = ref_.read(preferencesProvider).minimum;
    // This callback is not tied to the controller's life on purpose. If begin succeeds after the
    // controller has gone, begun must still be recorded, or the destructor behind end would leave
    // the host session open.
    run->gateway->begin(run->token).then([this, alive = aliveToken(), run, minimum, end](const Result<void>& begun) {
        run->begun = begun.ok();
        if (!alive.alive())
            return;  // the run's end tells the host
        if (!begun)
            return failScanRun(run, end);
        // The scanner asks and reports as it goes: each callback checks that the controller still lives.
        MediaScanner scanner(run->gateway);
        // The stop test asks for liveness first, because cancelRequested_ may not be read once the
        // controller has gone. A vanished controller therefore stops the scan just as a cancel
        // does.
        scanner
            .scan(
                run->token, [this, alive] { return !alive.alive() || cancelRequested_; }, minimum,
                [this, alive, run](const MediaItems& items) {
                    if (alive.alive())
                        addRecent(run->recent, items);
                },
                [this, alive, run](const QString& stage, qint64 processed, std::optional<qint64> total) {
                    if (alive.alive())
                        scanProgress(run, stage, processed, total);
                })
            .then(alive, [this, run, end](const Result<ScanResultPtr>& fresh) {
                if (!fresh)
                    return failScanRun(run, end);
                run->gateway->access().then(aliveToken(), [this, run, fresh, end](const Result<MediaAccess>& after) {
                    if (!after)
                        return failScanRun(run, end);
                    // Access is compared with its value at the start. If the user changed the
                    // selection while the scan ran, the items read may no longer match what is
                    // allowed, so the fresh result is not used.
                    if (after->fingerprint() != run->startAccess.fingerprint())
                        changedAccess_ = after.value();
                    // Tested after the access reply, so a cancel that came in while the scan or
                    // that request was pending still counts.
                    if (cancelRequested_ || changedAccess_)
                        return failScanRun(run, end);
                    const ScanResultPtr result =
                        run->previous ? run->previous->refreshed(*fresh.value()) : fresh.value();
                    completeScan(run, result, after.value(), end);
                });
            });
    });
    return end.future();
}

void ScanController::completeScan(const std::shared_ptr<Run>& run, const ScanResultPtr& result,
                                  const MediaAccess& access, const RunEnd& end)
{
    // Saving comes first because it sets savedScan_, from which the scheduler call and the final
    // state take the new scan time. The future is ok even when the save failed, so the summary is
    // recorded and the result shown in either case.
    persist(result, access, now()).then(aliveToken(), [this, run, result, access, end](const Result<void>&) {
        // A scan of picked documents alone passes false here, even with the daily refresh switched
        // on, because access grants nothing.
        ref_.read(dailyRefreshSchedulerProvider)
            ->schedule(ref_.read(localDataProvider)->dailyRefresh && access.grantsAny(), lastScan());
        ScanSummary summary;
        summary.date = utcNow();
        summary.files = qint64(result->items().size());
        summary.bytes = result->knownMediaBytes();
        ref_.notifier(localDataProvider)->record(summary);
        endSession(run);
        ScanState complete = base(ScanStatus::Complete, access, result);
        // There is room for one sentence: a failed save takes precedence over the count of skipped
        // items.
        if (persistError_)
            complete.message = persistError_;
        else if (result->skipped() > 0)
            complete.message = scan_text::skippedItems(result->skipped());
        setState(std::move(complete));
        endScanRun(run, end);
    });
}

void ScanController::scanProgress(const std::shared_ptr<Run>& run, const QString& stage, qint64 processed,
                                  std::optional<qint64> total)
{
    // Late reports must not overwrite the outcome of a run that is already being stopped.
    if (changedAccess_ || cancelRequested_)
        return;
    const qint64 time = ref_.read(monotonicClockProvider)();
    // A new stage or a finished count skips the throttle, so a step such as 200 of 200 is not
    // lost. Without a total, only a stage change forces an update.
    const bool forced = stage != run->lastStage || (total && processed == *total);
    if (!forced && run->lastPublished && time - *run->lastPublished < kProgressIntervalMs)
        return;
    // The recent items have their own interval. Between two refreshes the counter moves on while
    // the last published list is repeated, so items added meanwhile wait in run->recent.
    if (forced || !run->lastRecentTaken || time - *run->lastRecentTaken >= kRecentIntervalMs) {
        run->publishedRecent = run->recent;
        run->lastRecentTaken = time;
    }
    run->lastPublished = time;
    run->lastStage = stage;
    ScanState next = base(ScanStatus::Scanning, run->startAccess, run->previous);
    next.stage = stage;
    next.processed = processed;
    next.total = total;
    next.recent = run->publishedRecent;
    setState(std::move(next));
}

void ScanController::endScanRun(const std::shared_ptr<Run>& run, const RunEnd& end)
{
    // Harmless after an earlier endSession for the same run. It precedes complete(), so whoever
    // waits on the run finds the token already cleared.
    endSession(run);
    ref_.invalidate(storageSnapshotProvider);
    end.complete();
}

void ScanController::failScanRun(const std::shared_ptr<Run>& run, const RunEnd& end)
{
    // Builds the state when called, not when created: after an access change it runs once the
    // saved scan is forgotten, so base() then reports no last scan. It holds end, so if the step
    // is dropped the run's future still completes.
    const auto publish = [this, run, end] {
        ScanState next;
        // Changed access wins over a cancel, because the previous result may hold items that are
        // no longer allowed and has to go. The other two outcomes keep it.
        if (changedAccess_) {
            next = base(changedAccess_->grantsAny() ? ScanStatus::Idle : ScanStatus::Denied, *changedAccess_, nullptr);
            next.message = scan_text::accessChanged;
        } else if (cancelRequested_) {
            next = base(ScanStatus::Cancelled, run->startAccess, run->previous);
            next.message = scan_text::scanCancelled;
        } else {
            next = base(ScanStatus::Error, run->startAccess, run->previous);
            next.message = scan_text::scanFailed;
        }
        setState(std::move(next));
        endScanRun(run, end);
    };
    // Forgetting the saved scan takes several asynchronous steps, so the host session is closed
    // now rather than held open until publish runs.
    if (changedAccess_)
        endSession(run);
    publishFailure(publish);
}

}  // namespace bn
