/*
 * Handles access changes, document picking and the system settings, and supplies the session,
 * state and save helpers that scans and deletions build on. manageAccess and pickDocuments take
 * the busy flag through beginBusy, publish an interim state built by base, and go on in callbacks
 * tied to aliveToken, so a controller that has gone is not touched. Saves queue behind one another
 * on persistChain_, and a failed save shows in persistError_, not in the returned future. A host
 * session is closed through its Run, even when the controller goes first.
 */
#include "app/features/photo_scan/application/ScanController.h"

#include "app/core/platform/PlatformProvider.h"
#include "app/features/photo_scan/application/ScanMessages.h"
#include "app/features/photo_scan/application/ScanRunState.h"
#include "app/services/media/MediaProviders.h"
#include "app/services/media/MediaReplies.h"

namespace bn {

ScanController::ScanController(Ref ref) : Notifier(std::make_shared<const ScanState>()), ref_(std::move(ref)) {}

std::shared_ptr<MediaGateway> ScanController::gateway() { return ref_.read(mediaGatewayProvider); }
QDateTime ScanController::now() { return ref_.read(scanClockProvider)(); }

QString ScanController::makeToken(bool analysis)
{
    // The clock gives milliseconds, so two tokens made within one millisecond share this number;
    // the counter keeps them apart. At 1700 ms the first scan token is "1700000-0" and the next
    // "1700000-1".
    const qint64 micros = now().toMSecsSinceEpoch() * 1000;
    const QString token = QStringLiteral("%1%2-%3")
                              .arg(analysis ? QStringLiteral("analysis-") : QString())
                              .arg(micros)
                              .arg(sessionCounter_);
    ++sessionCounter_;
    return token;
}

std::optional<QDateTime> ScanController::lastScan() const
{
    return savedScan_ ? std::optional(savedScan_->scannedAt) : std::nullopt;
}

// Starts from a fresh ScanState, so a message, progress or deletion outcome of the earlier state
// is dropped unless the caller sets it again. The last scan time comes from savedScan_, so update
// or reset that before calling.
ScanState ScanController::base(ScanStatus status, const MediaAccess& access, ScanResultPtr result) const
{
    ScanState next;
    next.status = status;
    next.access = access;
    next.result = std::move(result);
    next.lastScan = lastScan();
    return next;
}

void ScanController::endHostSession(const std::shared_ptr<Run>& run)
{
    if (run->begun && !run->ended) {
        // Set before the call, so a second path that reaches this run does not end the session
        // again.
        run->ended = true;
        run->gateway->end(run->token);  // failures are ignored
    }
}

// Shared by the copies of RunEnd that the callbacks hold. When the last copy goes, the destructor
// ends the host session and completes the future, which covers callbacks dropped because the
// controller has gone. It also completes after an explicit complete(), so the promise must accept
// a second completion.
struct ScanController::RunEnd::State {
    explicit State(std::shared_ptr<Run> run) : run(std::move(run)) {}
    ~State()
    {
        endHostSession(run);
        done.complete(ok());
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    std::shared_ptr<Run> run;
    Promise<void> done;
};

ScanController::RunEnd::RunEnd(std::shared_ptr<Run> run) : state_(std::make_shared<State>(std::move(run))) {}
Future<void> ScanController::RunEnd::future() const { return state_->done.future(); }
void ScanController::RunEnd::complete() const { state_->done.complete(ok()); }

ScanController::Busy ScanController::beginBusy(QString failure)
{
    busy_ = true;
    Busy busy;
    busy.finish = [this, done = busy.done] {
        // Cleared before the future completes, so a caller that reacts by starting another
        // operation is not turned away as busy.
        busy_ = false;
        done.complete(ok());
    };
    busy.fail = [this, failure = std::move(failure), finish = busy.finish] {
        // The error is published while busy_ is still set, and it carries no result.
        ScanState next = base(ScanStatus::Error, state()->access, nullptr);
        next.message = failure;
        setState(std::move(next));
        finish();
    };
    return busy;
}

void ScanController::endSession(const std::shared_ptr<Run>& run)
{
    endHostSession(run);
    // Clears only its own token, so a run that ends late cannot remove the token of a newer one.
    if (sessionToken_ == run->token)
        sessionToken_.reset();
}

Future<void> ScanController::persist(const ScanResultPtr& result, const MediaAccess& access,
                                     std::optional<QDateTime> scannedAt, bool invalidateOnFailure)
{
    const QDateTime updated = now();
    // A rescan passes its own time; a deletion passes none and keeps the time of the saved scan. A
    // scan from 10:00 pruned at 10:20 is stored as scanned 10:00, updated 10:20.
    const QDateTime scanned = scannedAt ? *scannedAt : savedScan_ ? savedScan_->scannedAt : updated;
    const SavedScan saved{result, access, scanned, updated};
    // Set before the write finishes, so lastScan() and the states built meanwhile already use the
    // new values, even if the save then fails.
    savedScan_ = saved;
    auto store = ref_.read(scanCacheStoreProvider);
    // The save runs also for a controller gone meanwhile; only what follows it needs the controller.
    PromiseGuard<void> done(ok());
    const Future<void> previous = persistChain_;
    // The chain is moved on before the work is attached, so the next persist waits for this save
    // and stored results keep their call order.
    persistChain_ = done.future();
    previous.then([this, alive = aliveToken(), store, saved, invalidateOnFailure, done](const Result<void>&) {
        store->save(saved).then(alive, [this, store, invalidateOnFailure, done](const Result<void>& result) {
            if (result.ok()) {
                persistError_.reset();
            } else {
                persistError_ = scan_text::saveFailed;
                // Used after deletions: the older stored scan would still list the deleted items,
                // so it is cleared rather than left to be loaded.
                if (invalidateOnFailure)
                    store->clear();
                // A running operation reads persistError_ and puts it in its own final state; only
                // an idle controller has the sentence published here, with leftover progress
                // cleared.
                if (!busy_ && !state()->isBusy()) {
                    ScanState next = *state();
                    next.stage.clear();
                    next.processed = 0;
                    next.total.reset();
                    next.recent.clear();
                    next.current.reset();
                    next.message = persistError_;
                    setState(std::move(next));
                }
            }
            done.complete(ok());
        });
    });
    return done.future();
}

void ScanController::publishFailure(std::function<void()> publish)
{
    // With unchanged access the publish step runs before this call returns. Otherwise it waits,
    // and it must build its state when it runs, not earlier, so that the forgotten scan time is
    // gone from it.
    if (!changedAccess_)
        return publish();
    forgetSavedScan().then(aliveToken(), [publish](const Result<void>&) { publish(); });
}

Future<void> ScanController::forgetSavedScan()
{
    // Reset at once, so lastScan() is empty before the store has been cleared.
    savedScan_.reset();
    auto store = ref_.read(scanCacheStoreProvider);
    Promise<void> done;
    // Waits for the queued saves; a save still under way could otherwise write the old scan back
    // after the clear. The results of both store calls are ignored, so the future completes with
    // ok either way.
    persistChain_.then([store, done](const Result<void>&) {
        store->clear().then([store, done](const Result<void>&) {
            store->discardPending().then([done](const Result<void>&) { done.complete(ok()); });
        });
    });
    return done.future();
}

Future<void> ScanController::manageAccess()
{
    if (busy_)
        return Future<void>::ready(ok());
    const Busy busy = beginBusy(scan_text::accessUpdateFailed(systemName(ref_.read(targetPlatformProvider))));
    setState(base(ScanStatus::Checking, state()->access, nullptr));
    auto media = gateway();
    media->access().then(aliveToken(), [this, media, busy](const Result<MediaAccess>& access) {
        if (!access)
            return busy.fail();
        if (!access->supported) {
            setState(base(ScanStatus::Unsupported, access.value(), nullptr));
            return busy.finish();
        }
        media->requestAccess().then(aliveToken(), [this, busy](const Result<MediaAccess>& granted) {
            if (!granted)
                return busy.fail();
            // "Access updated" only when the phone now allows something.
            const bool any = granted->grantsAny();
            ScanState next = base(any ? ScanStatus::Idle : ScanStatus::Denied, granted.value(), nullptr);
            next.message = any ? scan_text::accessUpdated : scan_text::notGranted;
            setState(std::move(next));
            busy.finish();
        });
    });
    return busy.done.future();
}

Future<void> ScanController::pickDocuments()
{
    if (busy_)
        return Future<void>::ready(ok());
    const Busy busy = beginBusy(scan_text::pickFailed);
    // Copied before the Checking state replaces it, because a cancelled selection has to bring
    // back the earlier result and status.
    const ScanState before = *state();
    setState(base(ScanStatus::Checking, before.access, nullptr));
    auto media = gateway();
    media->pickDocuments().then(aliveToken(), [this, media, before, busy](const Result<QString>& sentence) {
        if (!sentence)
            return busy.fail();
        if (sentence.value() == kSelectionCancelled) {
            // Nothing was picked: the state stays as it was, with the sentence only.
            ScanState kept = before;
            kept.message = sentence.value();
            setState(std::move(kept));
            return busy.finish();
        }
        // Access is read again after the pick, so the published state carries the current value.
        // The old result is dropped, since it lacks the newly picked files.
        media->access().then(aliveToken(), [this, sentence, busy](const Result<MediaAccess>& access) {
            if (!access)
                return busy.fail();
            ScanState next = base(ScanStatus::Idle, access.value(), nullptr);
            next.message = sentence.value() + scan_text::pickSuffix;
            setState(std::move(next));
            busy.finish();
        });
    });
    return busy.done.future();
}

// Does not take busy_, so settings can be opened during a scan.
Future<void> ScanController::openSettings()
{
    PromiseGuard<void> done(ok());
    gateway()->openSettings().then(aliveToken(), [this, done](const Result<void>& opened) {
        // While another operation runs its state is left alone.
        if (!opened.ok() && !busy_) {
            ScanState next = base(ScanStatus::Idle, state()->access, nullptr);
            next.message = scan_text::settingsFailed(systemName(ref_.read(targetPlatformProvider)));
            setState(std::move(next));
        }
        done.complete(ok());
    });
    return done.future();
}

void ScanController::cancel()
{
    // Without a session token, or in a state other than Scanning, there is nothing to stop and the
    // call does nothing.
    if (!sessionToken_ || state()->status != ScanStatus::Scanning)
        return;
    // The flag is what the scan polls and what later selects the cancelled outcome; the host is
    // told as well, so that work already under way there can stop.
    cancelRequested_ = true;
    gateway()->cancel(*sessionToken_);
}

const NotifierProvider<ScanController> scanControllerProvider{
    "scanController", [](Ref& ref) { return std::make_shared<ScanController>(ref); }};

}  // namespace bn
