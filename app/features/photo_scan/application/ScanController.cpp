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
        run->ended = true;
        run->gateway->end(run->token);  // failures are ignored
    }
}

void ScanController::endSession(const std::shared_ptr<Run>& run)
{
    endHostSession(run);
    if (sessionToken_ == run->token)
        sessionToken_.reset();
}

Future<void> ScanController::persist(const ScanResultPtr& result, const MediaAccess& access,
                                     std::optional<QDateTime> scannedAt, bool invalidateOnFailure)
{
    const QDateTime updated = now();
    const QDateTime scanned = scannedAt ? *scannedAt : savedScan_ ? savedScan_->scannedAt : updated;
    const SavedScan saved{result, access, scanned, updated};
    savedScan_ = saved;
    auto store = ref_.read(scanCacheStoreProvider);
    Promise<void> done;
    const Future<void> previous = persistChain_;
    persistChain_ = done.future();
    previous.then([this, alive = aliveToken(), store, saved, invalidateOnFailure, done](const Result<void>&) {
        store->save(saved).then([this, alive, store, invalidateOnFailure, done](const Result<void>& result) {
            if (!alive.alive()) {
                done.complete(ok());
                return;
            }
            if (result.ok()) {
                persistError_.reset();
            } else {
                persistError_ = scan_text::saveFailed;
                if (invalidateOnFailure)
                    store->clear();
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

void ScanController::publishFailure(const std::shared_ptr<Run>& run, Promise<void> done, std::function<void()> publish)
{
    if (!changedAccess_)
        return publish();
    forgetSavedScan().then([alive = aliveToken(), publish, run, done](const Result<void>&) {
        if (alive.alive()) {
            publish();
        } else {
            endHostSession(run);
            done.complete(ok());
        }
    });
}

Future<void> ScanController::forgetSavedScan()
{
    savedScan_.reset();
    auto store = ref_.read(scanCacheStoreProvider);
    Promise<void> done;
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
    busy_ = true;
    setState(base(ScanStatus::Checking, state()->access, nullptr));
    Promise<void> done;
    auto media = gateway();
    const auto finish = [this, alive = aliveToken(), done] {
        if (alive.alive())
            busy_ = false;
        done.complete(ok());
    };
    const auto fail = [this, finish] {
        ScanState next = base(ScanStatus::Error, state()->access, nullptr);
        next.message = scan_text::accessUpdateFailed(systemName(ref_.read(targetPlatformProvider)));
        setState(std::move(next));
        finish();
    };
    media->access().then([this, alive = aliveToken(), media, finish, fail, done](const Result<MediaAccess>& access) {
        if (!alive.alive())
            return done.complete(ok()), void();
        if (!access)
            return fail();
        if (!access->supported) {
            setState(base(ScanStatus::Unsupported, access.value(), nullptr));
            return finish();
        }
        media->requestAccess().then([this, alive, finish, fail, done](const Result<MediaAccess>& granted) {
            if (!alive.alive())
                return done.complete(ok()), void();
            if (!granted)
                return fail();
            ScanState next = base(ScanStatus::Idle, granted.value(), nullptr);
            next.message = scan_text::accessUpdated;
            setState(std::move(next));
            finish();
        });
    });
    return done.future();
}

Future<void> ScanController::pickDocuments()
{
    if (busy_)
        return Future<void>::ready(ok());
    busy_ = true;
    const ScanState before = *state();
    setState(base(ScanStatus::Checking, before.access, nullptr));
    Promise<void> done;
    auto media = gateway();
    const auto finish = [this, alive = aliveToken(), done] {
        if (alive.alive())
            busy_ = false;
        done.complete(ok());
    };
    const auto fail = [this, finish] {
        ScanState next = base(ScanStatus::Error, state()->access, nullptr);
        next.message = scan_text::pickFailed;
        setState(std::move(next));
        finish();
    };
    media->pickDocuments().then(
        [this, alive = aliveToken(), media, before, finish, fail, done](const Result<QString>& sentence) {
            if (!alive.alive())
                return done.complete(ok()), void();
            if (!sentence)
                return fail();
            if (sentence.value() == kSelectionCancelled) {
                // Nothing was picked: the state stays as it was, with the sentence only.
                ScanState kept = before;
                kept.message = sentence.value();
                setState(std::move(kept));
                return finish();
            }
            media->access().then([this, alive, sentence, finish, fail, done](const Result<MediaAccess>& access) {
                if (!alive.alive())
                    return done.complete(ok()), void();
                if (!access)
                    return fail();
                ScanState next = base(ScanStatus::Idle, access.value(), nullptr);
                next.message = sentence.value() + scan_text::pickSuffix;
                setState(std::move(next));
                finish();
            });
        });
    return done.future();
}

Future<void> ScanController::openSettings()
{
    Promise<void> done;
    gateway()->openSettings().then([this, alive = aliveToken(), done](const Result<void>& opened) {
        // While another operation runs its state is left alone.
        if (alive.alive() && !opened.ok() && !busy_) {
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
    if (!sessionToken_ || state()->status != ScanStatus::Scanning)
        return;
    cancelRequested_ = true;
    gateway()->cancel(*sessionToken_);
}

const NotifierProvider<ScanController> scanControllerProvider{
    "scanController", [](Ref& ref) { return std::make_shared<ScanController>(ref); }};

}  // namespace bn
