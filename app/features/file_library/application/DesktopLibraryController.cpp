// The desktop library controller: publishing, the operation lock, load,
// scan with its merge and save, grants and stop. The duplicate check lives in
// DesktopLibraryDuplicates.cpp, removal and Undo in DesktopLibraryRemoval.cpp.
#include "app/features/file_library/application/DesktopLibraryController.h"

#include <algorithm>
#include <chrono>

#include "app/core/state/OffMainThread.h"
#include "app/features/file_library/application/DesktopLibraryMessages.h"
#include "app/features/file_library/application/DesktopScanActivityFeed.h"
#include "app/services/StorageService.h"
#include "base/FreeMemory.h"
#include "base/MainThread.h"

namespace bn {

namespace text = library_text;

DesktopLibraryController::DesktopLibraryController(Ref ref)
    : Notifier(std::make_shared<const DesktopLibraryState>()),
      ref_(ref)
{
    gateway_ = ref_.read(desktopLibraryGatewayProvider);
    permanent_ = ref_.read(permanentDesktopLibraryGatewayProvider);
    clock_ = ref_.read(desktopLibraryClockProvider);
    lock_ = ref_.notifier(desktopOperationLockProvider);
    lockChanges_ = lock_->listen([this](const std::shared_ptr<const DesktopOperationLockState>& lock) {
        if (!lock->held && pendingLoad_)
            postToMain([this, token = aliveToken()] {
                if (token.alive())
                    runPendingLoad();
            });
    });
    // Progress of the running walk: only events of its own session count.
    activityFeed_ = ref_.notifier(desktopScanActivityProvider)
                        ->listen([this](const std::shared_ptr<const DesktopScanActivityFeedState>& feed) {
                            if (!running_ || !state()->busy || !session_ || !feed->latest
                                || feed->latest->session.toStdString() != *session_)
                                return;
                            publishState({.activity = feed->latest,
                                          .busy = true,
                                          .processed = state()->processed,
                                          .stage = state()->stage,
                                          .total = state()->total});
                        });
}

DesktopLibraryController::~DesktopLibraryController() = default;

void DesktopLibraryController::onDispose()
{
    activityFeed_.cancel();
    lockChanges_.cancel();
    lease_.reset();
}

// --- publishing and the lock ---

void DesktopLibraryController::publishState(Publish values)
{
    DesktopLibraryState next;
    next.locations = state()->locations;
    next.scan = values.scan ? *values.scan : state()->scan;
    next.busy = values.busy;
    next.loaded = state()->loaded || values.loaded;
    if (values.busy)
        next.activity = values.activity ? values.activity : state()->activity;
    next.failures = std::move(values.failures);
    next.message = std::move(values.message);
    next.processed = values.processed;
    next.stage = std::move(values.stage);
    next.total = values.total;
    next.messageScope = std::move(values.scope);
    setUndoState(next);
    ScanPtr replaced = next.scan != state()->scan ? state()->scan : nullptr;
    setState(std::move(next));
    // A scan of 100,000 entries takes tens of milliseconds to free.
    releaseOffMain(std::move(replaced));
}

void DesktopLibraryController::setUndoState(DesktopLibraryState& next) const
{
    next.canUndo = canUndo();
    next.undoScopes.clear();
    for (const UndoEntry& undo : undoEntries_)
        if (std::find(next.undoScopes.begin(), next.undoScopes.end(), undo.scope) == next.undoScopes.end())
            next.undoScopes.push_back(undo.scope);
}

bool DesktopLibraryController::begin(bool underLease)
{
    if (!isAlive() || running_)
        return false;
    if (!underLease) {
        lease_ = lock_->tryAcquire(QString::fromLatin1(kLockOwner));
        if (!lease_)
            return false;
    }
    running_ = true;
    return true;
}

void DesktopLibraryController::end()
{
    running_ = false;
    lease_.reset();  // opens the lock
}

void DesktopLibraryController::publishIdleIfBusy()
{
    if (isAlive() && state()->busy)
        publishState({.failures = state()->failures, .message = state()->message, .scope = state()->messageScope});
}

void DesktopLibraryController::invalidateStorage()
{
    if (isAlive())
        ref_.invalidate(storageSnapshotProvider);
}

// --- load ---

Future<void> DesktopLibraryController::load(bool force)
{
    if (inFlightLoad_)
        return *inFlightLoad_;
    if (running_ || (loaded_ && !force))
        return Future<void>::ready(ok());
    if (!begin())
        return Future<void>::ready(ok());
    PromiseGuard<void> done(ok());
    inFlightLoad_ = done.future();
    loadSaved(done);
    return done.future();
}

void DesktopLibraryController::loadWhenIdle()
{
    pendingLoad_ = true;
    if (!lock_->held())
        postToMain([this, token = aliveToken()] {
            if (token.alive())
                runPendingLoad();
        });
}

void DesktopLibraryController::runPendingLoad()
{
    if (!pendingLoad_ || running_ || lock_->held())
        return;
    pendingLoad_ = false;
    load(true);
}

void DesktopLibraryController::loadSaved(PromiseGuard<void> done)
{
    publishState({.busy = true, .stage = text::readingStage()});
    gateway_->load(state()->scan).then(aliveToken(), [this, done](const Result<DesktopLibrarySetup>& reply) {
        if (reply) {
            loaded_ = true;
            DesktopLibraryState next;
            next.loaded = true;
            next.scan = reply.value().scan;
            next.locations = reply.value().locations;
            next.message = reply.value().notice;  // the whole library's: the overview shows it
            setUndoState(next);
            setState(std::move(next));
        } else if (reply.error().kind == ErrorKind::NotImplemented) {
            // No desktop library on this host: simply absent.
            DesktopLibraryState empty;
            empty.loaded = true;
            setUndoState(empty);
            setState(std::move(empty));
        } else {
            publishState({.message = text::loadFailed(), .loaded = true});
        }
        inFlightLoad_.reset();
        end();
        // The gateway gave the load's freed memory back already, off the UI
        // thread (HostChannels' invokeHostMethodReadingBytes).
        done.complete(ok());
    });
}

void DesktopLibraryController::releaseFreeMemoryLater()
{
    // The documents of a save (encoded and decoded by the app and the host)
    // are gone by now; their pages go back.
    QThreadPool::globalInstance()->start([] { releaseFreeMemory(); });
}

// --- scan ---

Future<bool> DesktopLibraryController::scan()
{
    PromiseGuard<bool> done(false);
    if (!begin())
        return Future<bool>::ready(false);
    runScan(done);
    return done.future();
}

Future<bool> DesktopLibraryController::scanUnderLease()
{
    if (!begin(true))
        return Future<bool>::ready(false);
    PromiseGuard<bool> finished(false);
    runScan(finished);
    return finished.future();
}

void DesktopLibraryController::runScan(PromiseGuard<bool> done)
{
    cancelRequested_ = false;
    const ScanPtr previous = state()->scan;
    // The session: the current time in microseconds, never the same twice.
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    lastSession_ = std::max<std::int64_t>(micros, lastSession_ + 1);
    session_ = std::to_string(lastSession_);
    publishState({.activity = ScanActivity{QString::fromStdString(*session_), {}, 0},
                  .busy = true,
                  .stage = text::scanningStage()});
    gateway_->scan(*session_).then(aliveToken(), [this, done, previous](const Result<ScanPtr>& reply) {
        if (cancelRequested_) {
            publishState({.message = text::scanStopped()});
            return endScan(done, false);
        }
        if (!reply) {
            publishState({.message = text::scanFailed()});
            return endScan(done, false);
        }
        finishScan(done, previous, reply.value());
    });
}

namespace {

// The merge of a new walk into the previous scan.
ScanPtr merge(const ScanPtr& previous, const ScanPtr& next)
{
    if (!previous)
        return next;
    DesktopLibraryScan refreshed = previous->refreshed(*next);
    // The walk's count replaces the comparison's failures; files that could
    // not be compared must not count as compared after a rescan.
    if (refreshed.duplicatesChecked() && previous->skipped() > next->skipped())
        refreshed = refreshed.copy({.duplicatesChecked = false});
    auto merged = std::make_shared<const DesktopLibraryScan>(std::move(refreshed));
    merged->prepare();
    return merged;
}

}  // namespace

void DesktopLibraryController::finishScan(const PromiseGuard<bool>& done, const ScanPtr& previous, const ScanPtr& next)
{
    publishState({.busy = true, .stage = text::savingScanStage()});
    // Merging 100,000 entries takes a while: off the UI thread.
    offMainThread<ScanPtr>([previous, next] {
        return Result<ScanPtr>(merge(previous, next));
    }).then(aliveToken(), [this, done](const Result<ScanPtr>& merged) { saveMerged(done, merged.value()); });
}

void DesktopLibraryController::saveMerged(const PromiseGuard<bool>& done, const ScanPtr& merged)
{
    save(merged).then(aliveToken(), [this, done, merged](const Result<bool>& saved) {
        publishState({.message = saved.value() ? QString() : text::savingFailed(), .scan = merged});
        endScan(done, true);
    });
}

void DesktopLibraryController::endScan(const PromiseGuard<bool>& done, bool result)
{
    session_.reset();
    end();
    done.complete(result);
}

Future<bool> DesktopLibraryController::save(const ScanPtr& scan)
{
    const Future<void> saving = gateway_->save(scan);
    // After a scan's or a comparison's save; the answer goes back also for a controller gone meanwhile.
    saving.then(aliveToken(), [this](const Result<void>&) { releaseFreeMemoryLater(); });
    Promise<bool> done;
    saving.then([done](const Result<void>& saved) { done.complete(saved.ok()); });
    return done.future();
}

// --- grants and stop ---

Future<bool> DesktopLibraryController::grant(const std::string& kind, bool additional)
{
    if (!begin())
        return Future<bool>::ready(false);
    PromiseGuard<bool> done(false);
    // The last outcome stays while the folder panel is open: a closed panel
    // changes nothing, and its Undo keeps its sentence.
    publishState({.busy = true,
                  .failures = state()->failures,
                  .message = state()->message,
                  .stage = text::accessStage(),
                  .scope = state()->messageScope});
    gateway_->grant(kind, additional).then(aliveToken(), [this, done](const Result<bool>& reply) {
        const bool granted = reply.ok() && reply.value();
        end();
        if (!reply)
            publishState({.message = text::grantFailed(reply.error())});
        else
            publishIdleIfBusy();
        if (!granted)
            return void(done.complete(false));
        load(true).then([done](const Result<void>&) { done.complete(true); });
    });
    return done.future();
}

void DesktopLibraryController::cancel()
{
    if (!running_)
        return;
    cancelRequested_ = true;
    gateway_->cancel();  // its answer changes nothing: the running work ends as stopped
}

Future<bool> DesktopLibraryController::reveal(const DesktopFileEntry& entry) { return gateway_->reveal(entry); }

const NotifierProvider<DesktopLibraryController> desktopLibraryControllerProvider{
    "desktopLibraryController", [](Ref& ref) { return std::make_shared<DesktopLibraryController>(ref); }};

}  // namespace bn
