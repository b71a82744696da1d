// The check on demand of one category (exact duplicates, similar photos,
// large files) as a host session of its own.
#include "app/features/photo_scan/application/LibraryAnalysis.h"
#include "app/features/photo_scan/application/ScanController.h"
#include "app/features/photo_scan/application/ScanMessages.h"
#include "app/features/photo_scan/application/ScanRunState.h"
#include "app/services/Clocks.h"

namespace bn {

Future<void> ScanController::analyze(CleanupCategory category)
{
    if (!busy_)
        return runCheck(category);
    // Another operation runs: wait once, then run only if it has ended.
    Promise<void> done;
    ref_.read(oneShotTimerProvider)(kBusyRetryMs, [this, alive = aliveToken(), category, done] {
        if (!alive.alive())
            return done.complete(ok()), void();
        runCheck(category).then([done](const Result<void>&) { done.complete(ok()); });
    });
    return done.future();
}

Future<void> ScanController::runCheck(CleanupCategory category)
{
    const ScanResultPtr previous = state()->result;
    if (busy_ || !previous || previous->isChecked(category))
        return Future<void>::ready(ok());
    busy_ = true;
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

    Promise<void> done;
    const AliveToken alive = aliveToken();
    const CancelCheck cancelled = [this, alive] { return !alive.alive() || cancelRequested_ || changedAccess_; };
    const AnalysisItemCallback onItem = [this, alive, run](const MediaItem& item) {
        if (!alive.alive())
            return;
        auto& recent = run->recent;
        recent.erase(
            std::remove_if(recent.begin(), recent.end(), [&](const MediaItem& r) { return r.uri == item.uri; }),
            recent.end());
        recent.push_back(item);
        if (recent.size() > kRecentItems)
            recent.erase(recent.begin());
    };
    const AnalysisProgress onProgress = [this, alive, run](const QString& stage, qint64 processed, qint64 total) {
        if (!alive.alive() || cancelRequested_ || changedAccess_)
            return;
        const qint64 time = ref_.read(monotonicClockProvider)();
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
    };

    run->gateway->begin(run->token).then([=, this](const Result<void>& begun) {
        run->begun = begun.ok();
        if (!alive.alive()) {
            endHostSession(run);
            return done.complete(ok()), void();
        }
        if (!begun)
            return failCheck(run, done);
        LibraryAnalysis(run->gateway, analysisCache_)
            .run(previous, category, run->token, cancelled, onItem, onProgress)
            .then([=, this](const Result<ScanResultPtr>& analysed) {
                if (!alive.alive()) {
                    endHostSession(run);
                    return done.complete(ok()), void();
                }
                if (!analysed)
                    return failCheck(run, done);
                run->gateway->access().then([=, this](const Result<MediaAccess>& after) {
                    if (!alive.alive()) {
                        endHostSession(run);
                        return done.complete(ok()), void();
                    }
                    if (!after)
                        return failCheck(run, done);
                    if (after->fingerprint() != run->startAccess.fingerprint())
                        changedAccess_ = after.value();
                    if (cancelRequested_ || changedAccess_)
                        return failCheck(run, done);
                    const ScanResultPtr result = analysed.value();
                    const MediaAccess access = after.value();
                    persist(result, access).then([=, this](const Result<void>&) {
                        if (!alive.alive()) {
                            endHostSession(run);
                            return done.complete(ok()), void();
                        }
                        endSession(run);
                        ScanState complete = base(ScanStatus::Complete, access, result);
                        if (persistError_)
                            complete.message = persistError_;
                        else if (result->skipped() > previous->skipped())
                            complete.message = scan_text::checkSkipped(result->skipped() - previous->skipped());
                        setState(std::move(complete));
                        busy_ = false;
                        done.complete(ok());
                    });
                });
            });
    });
    return done.future();
}

void ScanController::failCheck(const std::shared_ptr<Run>& run, Promise<void> done)
{
    const auto publish = [this, run, done] {
        ScanState next;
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
        done.complete(ok());
    };
    publishFailure(run, done, publish);
}

}  // namespace bn
