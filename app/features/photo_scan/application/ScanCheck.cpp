// The check on demand of one category (exact duplicates, similar photos,
// large files) as a host session of its own.
#include "app/features/photo_scan/application/LibraryAnalysis.h"
#include "app/features/photo_scan/application/ScanController.h"
#include "app/features/photo_scan/application/ScanMessages.h"
#include "app/features/photo_scan/application/ScanRunState.h"
#include "app/services/Clocks.h"

namespace bn {

namespace {

// Moves `item` to the end of the run's recent items, keeping the newest few.
void addRecentItem(MediaItems& recent, const MediaItem& item)
{
    // Dropping the older entry first keeps each uri once, so a call adds at most one item and
    // removing the front once restores the limit.
    recent.erase(std::remove_if(recent.begin(), recent.end(), [&](const MediaItem& r) { return r.uri == item.uri; }),
                 recent.end());
    recent.push_back(item);
    if (recent.size() > kRecentItems)
        recent.erase(recent.begin());
}

}  // namespace

Future<void> ScanController::analyze(CleanupCategory category)
{
    if (!busy_)
        return runCheck(category);
    // Another operation runs: wait once, then run only if it has ended.
    Promise<void> done;
    ref_.read(oneShotTimerProvider)(kBusyRetryMs, [this, alive = aliveToken(), category, done] {
        if (!alive.alive())
            return done.complete(ok()), void();
        // runCheck tests busy_ again and does nothing if another operation still runs; the caller
        // gets ok whatever came of the check.
        runCheck(category).then([done](const Result<void>&) { done.complete(ok()); });
    });
    return done.future();
}

// Needs an earlier result in which the category is unchecked; otherwise it returns ok at once. The
// host session is begun, the analysis run and the access read again, and then completeCheck or
// failCheck clears busy_ and completes `end`.
Future<void> ScanController::runCheck(CleanupCategory category)
{
    const ScanResultPtr previous = state()->result;
    if (busy_ || !previous || previous->isChecked(category))
        return Future<void>::ready(ok());
    busy_ = true;
    // Both flags outlive a run, so a cancel or access change left from an earlier one would stop
    // this check at once.
    cancelRequested_ = false;
    changedAccess_.reset();
    auto run = std::make_shared<Run>();
    run->gateway = gateway();
    run->token = makeToken(true);
    run->startAccess = state()->access;
    run->previous = previous;
    sessionToken_ = run->token;

    ScanState preparing = base(ScanStatus::Scanning, run->startAccess, previous);
    preparing.stage = scan_text::preparingCheck;
    setState(std::move(preparing));

    const RunEnd end(run);
    const AliveToken alive = aliveToken();
    // The analysis asks and reports as it goes: each callback checks that the controller still lives.
    const CancelCheck cancelled = [this, alive] { return !alive.alive() || cancelRequested_ || changedAccess_; };
    const AnalysisItemCallback onItem = [alive, run](const MediaItem& item) {
        if (alive.alive())
            addRecentItem(run->recent, item);
    };
    const AnalysisProgress onProgress = [this, alive, run](const QString& stage, qint64 processed, qint64 total) {
        if (alive.alive())
            checkProgress(run, stage, processed, total);
    };

    run->gateway->begin(run->token).then([=, this](const Result<void>& begun) {
        // Recorded before the alive test, so the run knows whether begin succeeded even when the
        // controller has gone.
        run->begun = begun.ok();
        if (!alive.alive())
            return;  // the run's end tells the host
        if (!begun)
            return failCheck(run, end);
        // This object is gone when the statement ends, so work that continues later has to hold
        // its own copies of the gateway and cache.
        LibraryAnalysis(run->gateway, analysisCache_)
            .run(previous, category, run->token, cancelled, onItem, onProgress)
            .then(alive, [this, run, end](const Result<ScanResultPtr>& analysed) {
                if (!analysed)
                    return failCheck(run, end);
                // Access can change while the analysis runs, and the result would then rest on the
                // old access, so it is read again and its fingerprint compared with the one from
                // the start.
                run->gateway->access().then(aliveToken(), [this, run, analysed, end](const Result<MediaAccess>& after) {
                    if (!after)
                        return failCheck(run, end);
                    if (after->fingerprint() != run->startAccess.fingerprint())
                        changedAccess_ = after.value();
                    if (cancelRequested_ || changedAccess_)
                        return failCheck(run, end);
                    completeCheck(run, analysed.value(), after.value(), end);
                });
            });
    });
    return end.future();
}

void ScanController::checkProgress(const std::shared_ptr<Run>& run, const QString& stage, qint64 processed,
                                   qint64 total)
{
    if (cancelRequested_ || changedAccess_)
        return;
    const qint64 time = ref_.read(monotonicClockProvider)();
    // A report passes if none was published yet or the interval is over. The final one passes too:
    // at 10 of 10 processed equals total, so the full count shows even right after 9 of 10.
    if (processed != total && run->lastPublished && time - *run->lastPublished < kProgressIntervalMs)
        return;
    run->lastPublished = time;
    ScanState next = base(ScanStatus::Scanning, run->startAccess, run->previous);
    next.stage = stage;
    next.processed = processed;
    next.total = total;
    next.recent = run->recent;
    if (!run->recent.empty())
        next.current = run->recent.back();
    setState(std::move(next));
}

void ScanController::completeCheck(const std::shared_ptr<Run>& run, const ScanResultPtr& result,
                                   const MediaAccess& access, const RunEnd& end)
{
    // The outcome of the save is ignored here: a check whose save failed still completes and shows
    // its result.
    persist(result, access).then(aliveToken(), [this, run, result, access, end](const Result<void>&) {
        endSession(run);
        ScanState complete = base(ScanStatus::Complete, access, result);
        // A save error takes the one message slot ahead of the skipped count. That count covers
        // this check alone: 3 skipped before and 5 now reports 2.
        if (persistError_)
            complete.message = persistError_;
        else if (result->skipped() > run->previous->skipped())
            complete.message = scan_text::checkSkipped(result->skipped() - run->previous->skipped());
        setState(std::move(complete));
        // Cleared before the end completes, so code waiting on the future can start another
        // operation at once.
        busy_ = false;
        end.complete();
    });
}

void ScanController::failCheck(const std::shared_ptr<Run>& run, const RunEnd& end)
{
    const auto publish = [this, run, end] {
        ScanState next;
        // An access change wins over a cancel and drops the previous result, which was made under
        // the old access. Otherwise that result stays, and only the message tells a cancel from a
        // failure.
        if (changedAccess_) {
            next = base(ScanStatus::Idle, *changedAccess_, nullptr);
            next.message = scan_text::checkAccessChanged;
        } else {
            next = base(ScanStatus::Complete, run->startAccess, run->previous);
            next.message = cancelRequested_ ? scan_text::checkCancelled : scan_text::checkFailed;
        }
        setState(std::move(next));
        endSession(run);
        busy_ = false;
        end.complete();
    };
    publishFailure(publish);
}

}  // namespace bn
