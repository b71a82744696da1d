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
    for (std::size_t i = 0; i < recent.size(); ++i)
        at.insert(recent[i].uri, i);
    for (const MediaItem& item : items) {
        if (auto same = at.constFind(item.uri); same != at.constEnd()) {
            recent[*same] = item;
        } else {
            at.insert(item.uri, recent.size());
            recent.push_back(item);
        }
    }
    if (recent.size() > kRecentItems)
        recent.erase(recent.begin(), recent.end() - std::ptrdiff_t(kRecentItems));
}

}  // namespace

Future<void> ScanController::start(bool requestPermission)
{
    if (busy_)
        return Future<void>::ready(ok());
    busy_ = true;
    Promise<void> done;
    auto media = gateway();
    const auto finish = [this, alive = aliveToken(), done] {
        if (alive.alive())
            busy_ = false;
        done.complete(ok());
    };
    const auto fail = [this, finish] {
        ScanState next = base(ScanStatus::Error, state()->access, nullptr);
        next.message = scan_text::startFailed;
        setState(std::move(next));
        finish();
    };
    const auto scanWith = [this, finish](const MediaAccess& access) {
        runScan(access).then([finish](const Result<void>&) { finish(); });
    };
    // With nothing granted, picked documents still make a scan.
    const auto afterAccess = [this, alive = aliveToken(), media, finish, fail, scanWith,
                              done](const MediaAccess& access) {
        if (access.grantsAny())
            return scanWith(access);
        media->documents().then(
            [this, alive, access, finish, fail, scanWith, done](const Result<MediaItems>& documents) {
                if (!alive.alive())
                    return done.complete(ok()), void();
                if (!documents)
                    return fail();
                if (documents->empty()) {
                    ScanState next = base(ScanStatus::Denied, access, nullptr);
                    next.message = scan_text::notGranted;
                    setState(std::move(next));
                    return finish();
                }
                scanWith(access);
            });
    };
    media->access().then([this, alive = aliveToken(), media, requestPermission, finish, fail, afterAccess,
                          done](const Result<MediaAccess>& access) {
        if (!alive.alive())
            return done.complete(ok()), void();
        if (!access)
            return fail();
        if (!access->supported) {
            setState(base(ScanStatus::Unsupported, access.value(), nullptr));
            return finish();
        }
        if (access->grantsAny() || !requestPermission)
            return afterAccess(access.value());
        setState(base(ScanStatus::Checking, access.value(), nullptr));
        media->requestAccess().then([alive, fail, afterAccess, done](const Result<MediaAccess>& granted) {
            if (!alive.alive())
                return done.complete(ok()), void();
            if (!granted)
                return fail();
            afterAccess(granted.value());
        });
    });
    return done.future();
}

Future<void> ScanController::runScan(const MediaAccess& access)
{
    auto run = std::make_shared<Run>();
    run->gateway = gateway();
    run->startAccess = access;
    run->previous = state()->result;
    run->token = makeToken(false);
    sessionToken_ = run->token;
    cancelRequested_ = false;
    changedAccess_.reset();

    ScanState scanning = base(ScanStatus::Scanning, access, run->previous);
    scanning.stage = run->previous ? scan_text::refreshingLibrary : scan_text::readingFiles;
    setState(std::move(scanning));

    Promise<void> done;
    const qint64 minimum = ref_.read(preferencesProvider).minimum;
    const AliveToken alive = aliveToken();
    run->gateway->begin(run->token).then([this, alive, run, minimum, done](const Result<void>& begun) {
        run->begun = begun.ok();
        if (!alive.alive()) {
            endHostSession(run);
            return done.complete(ok()), void();
        }
        if (!begun)
            return failScanRun(run, done);
        MediaScanner scanner(run->gateway);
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
            .then([this, alive, run, done](const Result<ScanResultPtr>& fresh) {
                if (!alive.alive()) {
                    endHostSession(run);
                    return done.complete(ok()), void();
                }
                if (!fresh)
                    return failScanRun(run, done);
                run->gateway->access().then([this, alive, run, fresh, done](const Result<MediaAccess>& after) {
                    if (!alive.alive()) {
                        endHostSession(run);
                        return done.complete(ok()), void();
                    }
                    if (!after)
                        return failScanRun(run, done);
                    if (after->fingerprint() != run->startAccess.fingerprint())
                        changedAccess_ = after.value();
                    if (cancelRequested_ || changedAccess_)
                        return failScanRun(run, done);
                    const ScanResultPtr result =
                        run->previous ? run->previous->refreshed(*fresh.value()) : fresh.value();
                    const MediaAccess access = after.value();
                    persist(result, access, now()).then([this, alive, run, result, access, done](const Result<void>&) {
                        if (!alive.alive()) {
                            endHostSession(run);
                            return done.complete(ok()), void();
                        }
                        ref_.read(dailyRefreshSchedulerProvider)
                            ->schedule(ref_.read(localDataProvider)->dailyRefresh && access.grantsAny(), lastScan());
                        ScanSummary summary;
                        summary.date = utcNow();
                        summary.files = qint64(result->items().size());
                        summary.bytes = result->knownMediaBytes();
                        ref_.notifier(localDataProvider)->record(summary);
                        endSession(run);
                        ScanState complete = base(ScanStatus::Complete, access, result);
                        if (persistError_)
                            complete.message = persistError_;
                        else if (result->skipped() > 0)
                            complete.message = scan_text::skippedItems(result->skipped());
                        setState(std::move(complete));
                        endScanRun(run, done);
                    });
                });
            });
    });
    return done.future();
}

void ScanController::scanProgress(const std::shared_ptr<Run>& run, const QString& stage, qint64 processed,
                                  std::optional<qint64> total)
{
    if (changedAccess_ || cancelRequested_)
        return;
    const qint64 time = ref_.read(monotonicClockProvider)();
    const bool forced = stage != run->lastStage || (total && processed == *total);
    if (!forced && run->lastPublished && time - *run->lastPublished < kProgressIntervalMs)
        return;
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

void ScanController::endScanRun(const std::shared_ptr<Run>& run, Promise<void> done)
{
    endSession(run);
    ref_.invalidate(storageSnapshotProvider);
    done.complete(ok());
}

void ScanController::failScanRun(const std::shared_ptr<Run>& run, Promise<void> done)
{
    const auto publish = [this, run, done] {
        ScanState next;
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
        endScanRun(run, done);
    };
    if (changedAccess_)
        endSession(run);
    publishFailure(run, done, publish);
}

}  // namespace bn
