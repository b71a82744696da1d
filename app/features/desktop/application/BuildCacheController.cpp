/*
 * Loads folder access and stored results, scans for generated folders, removes the chosen ones and
 * undoes removals, publishing each change as a new state through update. An operation claims the
 * shared desktop lock with beginOperation and must reach endOperation on each path, or the
 * controller stays busy. runLoad, runSave and runGrant expect that claim to be held already, which
 * lets operations chain them. A first load or a scan request that can't start at once waits in
 * pendingLoad_ or scanPending until the lock opens. Asynchronous replies test an alive token
 * before they touch the controller.
 */
#include "app/features/desktop/application/BuildCacheController.h"

#include <QtDebug>
#include <algorithm>

#include "app/core/platform/Platform.h"
#include "app/core/utils/ByteFormat.h"
#include "app/services/LocalDataProviders.h"
#include "app/services/StorageService.h"
#include "base/MainThread.h"

namespace bn {

namespace {

namespace text {
const char* const needAccessAgain = "Some locations need access again. Open Folders to reconnect.";
const char* const accessUnreadable = "Saved access could not be read. Try again.";
const char* const scanAccessUnreadable = "Saved folder access could not be read. Try again.";
const char* const skippedLocations =
    "Some project locations could not be fully reviewed. Check access or add a smaller project location.";
const char* const scanStopped = "Scan stopped. Your previous results are still available.";
const char* const scanFailed = "Scan could not finish. Check Folders and try again.";
const char* const accessNotSaved = "Access could not be saved.";
const char* const accessNotSavedRetry = "Access could not be saved. Try again.";
const char* const accessNotRemoved = "Access could not be removed.";
const char* const notSaved = "Results are ready, but could not be saved for next time.";
const char* const permissionDenied = "Permission denied. Check folder access.";
const char* const hostBusy = "Another operation is running. Try again when it finishes.";
const char* const couldNotRemove = "Could not remove this folder. Check access and try again.";
}  // namespace text

QString tr(const char* sentence) { return QString::fromUtf8(sentence); }

// The sort is stable, so folders of equal size keep their order: sizes 5, 9, 5 become 9 followed
// by the two 5s as they stood.
void sortLargestFirst(std::vector<GeneratedFolder>& folders)
{
    std::stable_sort(folders.begin(), folders.end(),
                     [](const GeneratedFolder& a, const GeneratedFolder& b) { return a.bytes > b.bytes; });
}

// Keeps the folders whose root is the path of an available grant, and the
// selection of folders that remain.
void dropUngrantedFolders(BuildCacheState& s)
{
    // The comparison is exact: a folder whose root merely lies inside a granted path is dropped. A
    // location that is listed but unavailable counts as no grant, so with none available the list
    // ends up empty.
    std::set<std::string> roots;
    for (const auto& location : s.locations) {
        if (location.available)
            roots.insert(location.path);
    }
    std::erase_if(s.folders, [&](const GeneratedFolder& f) { return roots.count(f.root) == 0; });
    std::set<std::string> present;
    for (const auto& folder : s.folders)
        present.insert(folder.path);
    std::erase_if(s.selected, [&](const std::string& path) { return present.count(path) == 0; });
}

// Only host errors have their code looked at. A host error with another code shows the host's own
// message, and the general sentence steps in when that is empty.
QString removalErrorText(const Error& error)
{
    if (error.kind != ErrorKind::Host)
        return tr(text::couldNotRemove);
    if (error.code == QLatin1String("access") || error.code == QLatin1String("denied"))
        return tr(text::permissionDenied);
    if (error.code == QLatin1String("busy"))
        return tr(text::hostBusy);
    return error.message.isEmpty() ? tr(text::couldNotRemove) : error.message;
}

}  // namespace

// The progress of one removal. Callbacks hold the run by shared pointer and compare it with
// removal_, which tells them whether it is still the current one.
struct BuildCacheController::RemovalRun {
    std::vector<GeneratedFolder> targets;
    std::size_t next = 0;
    bool permanent = false;
    int removed = 0;
    int failed = 0;
    // A part of failed, not a third outcome beside it.
    int gone = 0;
    qint64 removedBytes = 0;
};

// The progress of one Undo. It walks its own list because successful restores erase records from
// the state while the run goes on.
struct BuildCacheController::RestoreRun {
    std::vector<BuildCacheUndoRecord> records;  // a copy, oldest first
    std::size_t next = 0;
    int restored = 0;
    qint64 restoredBytes = 0;
};

BuildCacheController::BuildCacheController(Ref ref)
    : Notifier(std::make_shared<const BuildCacheState>()), ref_(ref)
{
    gateway_ = ref_.read(desktopGatewayProvider);
    permanent_ = ref_.read(permanentDesktopGatewayProvider);
    runner_ = ref_.read(folderScanRunnerProvider);
    presence_ = ref_.read(pathPresenceProvider);
    library_ = ref_.read(desktopLibraryLinkProvider);
    clock_ = ref_.read(buildCacheClockProvider);
    lock_ = ref_.notifier(desktopOperationLockProvider);
    const QString owner = QString::fromLatin1(kLockOwner);
    // A lock held under this controller's own name is not reported as another operation.
    auto otherHolds = [owner](const DesktopOperationLockState& lock) { return lock.held && lock.owner != owner; };
    // The lock may already be taken when the controller is created, so its present state is
    // applied before listening for changes.
    if (otherHolds(*lock_->state())) {
        BuildCacheState initial;
        initial.otherBusy = true;
        setState(std::move(initial));
    }
    lockChanges_ = lock_->listen([this, otherHolds](const std::shared_ptr<const DesktopOperationLockState>& lock) {
        const bool other = otherHolds(*lock);
        if (other != state()->otherBusy)
            update([other](BuildCacheState& s) { s.otherBusy = other; });
        // A release by anyone, this controller included, is the moment to retry waiting work.
        if (!lock->held)
            schedulePending();
    });
}

BuildCacheController::~BuildCacheController() = default;

void BuildCacheController::onDispose()
{
    // Cancelled first, so that releasing the lease at the end doesn't notify a controller that is
    // going away.
    lockChanges_.cancel();
    walk_.reset();
    removal_.reset();
    restoring_.reset();
    lease_.reset();
}

// Changes a copy of the whole state and publishes it. The change function must not call update
// itself: the outer copy was taken earlier and would overwrite what the inner call published.
void BuildCacheController::update(const std::function<void(BuildCacheState&)>& change)
{
    BuildCacheState next = *state();
    change(next);
    setState(std::move(next));
}

// Runs the step on a later turn of the main thread, and drops it if the controller has been
// disposed of by then.
void BuildCacheController::post(Step step)
{
    postToMain([token = aliveToken(), step = std::move(step)] {
        if (token.alive())
            step();
    });
}

Subscription BuildCacheController::attachPage()
{
    ++*pages_;
    // Two open pages count 2; closing one leaves 1 and the work goes on, closing the second stops
    // it. The subscription holds the counter weakly, so it may end after the controller is gone.
    std::weak_ptr<int> pages = pages_;
    return Subscription([this, pages, token = aliveToken()] {
        auto count = pages.lock();
        if (!count)
            return;
        --*count;
        if (*count == 0 && token.alive())
            stop();
    });
}

// --- the operation lock ---

bool BuildCacheController::beginOperation()
{
    // False means nothing was changed: the controller is disposed of, already busy, or the lock is
    // taken. A caller that gets true owes one endOperation.
    if (!isAlive() || state()->busy)
        return false;
    lease_ = lock_->tryAcquire(QString::fromLatin1(kLockOwner));
    if (!lease_)
        return false;
    update([](BuildCacheState& s) { s.busy = true; });
    return true;
}

void BuildCacheController::endOperation()
{
    // The progress fields are cleared before the lock opens, so whoever reacts to the release
    // finds this controller idle.
    update([](BuildCacheState& s) {
        s.busy = false;
        s.scanning = false;
        s.removalStage.clear();
        s.currentPath.clear();
    });
    lease_.reset();  // opens the lock; waiting work runs on the next turn
    // If the lock listener has already scheduled the waiting work, pendingScheduled_ turns this
    // call into nothing.
    schedulePending();
}

void BuildCacheController::schedulePending()
{
    if (pendingScheduled_ || !isAlive())
        return;
    // Waiting work is a first load that hasn't happened or a scan request; a reload of loaded data
    // never waits.
    if (!(pendingLoad_ && !state()->loaded) && !state()->scanPending)
        return;
    pendingScheduled_ = true;
    post([this] {
        // Cleared before the work runs, so that runPending can lead to another schedule.
        pendingScheduled_ = false;
        runPending();
    });
}

void BuildCacheController::runPending()
{
    if (state()->busy || lock_->held())
        return;  // the next release schedules again
    // One piece of work per turn, the load first, because a scan request is only served once
    // loaded is set. When the load ends, endOperation schedules the scan.
    if (pendingLoad_ && !state()->loaded) {
        pendingLoad_ = false;
        load();
        return;
    }
    if (state()->scanPending && state()->loaded) {
        // Cleared before the scan starts; left set, it would start another scan as soon as this
        // one ended.
        update([](BuildCacheState& s) { s.scanPending = false; });
        scan();
    }
}

// --- load ---

void BuildCacheController::load()
{
    if (!beginOperation()) {
        if (!state()->loaded)
            pendingLoad_ = true;  // the first load must happen; run it when idle
        return;
    }
    pendingLoad_ = false;
    // Tells requestScan that a load is running, so a request made now may wait for it.
    loadAhead_ = true;
    runLoad([this] {
        loadAhead_ = false;
        // A scan request waiting for this load is dropped when it did not
        // load: a later grant must not start it by surprise.
        if (!state()->loaded && !pendingLoad_ && state()->scanPending)
            update([](BuildCacheState& s) { s.scanPending = false; });
        endOperation();
    });
}

// Calls done on success and on failure alike, unless the controller is gone, so the caller can
// always end its operation there.
void BuildCacheController::runLoad(Step done)
{
    gateway_->load([this, token = aliveToken(), done](Result<DesktopSetup> reply) {
        if (!token.alive())
            return;
        if (!reply) {
            // A host that doesn't offer loading counts as loaded with an empty list. Other errors
            // leave loaded as it was and only set the message.
            if (reply.error().kind == ErrorKind::NotImplemented)
                update([](BuildCacheState& s) { s.loaded = true; });
            else
                update([](BuildCacheState& s) { s.message = tr(text::accessUnreadable); });
            done();
            return;
        }
        auto setup = std::make_shared<DesktopSetup>(std::move(reply).value());
        std::vector<std::string> candidates;
        // After the first load the list in the state is newer than the stored one, so that is the
        // list checked against the disk and kept. Only the locations are then taken from the
        // reply.
        for (const auto& folder : state()->loaded ? state()->folders : setup->folders)
            candidates.push_back(folder.path);
        presence_->findMissing(candidates, [this, token, done, setup](std::set<std::string> missing) {
            if (!token.alive())
                return;
            update([&](BuildCacheState& s) {
                s.locations = setup->locations;
                if (!s.loaded) {
                    s.folders = setup->folders;
                    s.scannedAt = setup->scannedAt;
                }
                std::erase_if(s.folders, [&](const GeneratedFolder& f) { return missing.count(f.path) != 0; });
                for (const auto& path : missing) {
                    s.errors.erase(path);
                    s.blocked.erase(path);
                }
                // Needs the new locations and the trimmed folder list, so it comes after both.
                dropUngrantedFolders(s);
                s.loaded = true;
                const bool unavailable = std::any_of(s.locations.begin(), s.locations.end(),
                                                     [](const DesktopLocation& l) { return !l.available; });
                if (unavailable)
                    s.message = tr(text::needAccessAgain);
            });
            // The library is told to load its stored data once the folders are settled; done
            // doesn't wait for it.
            auto finish = [this, done] {
                if (library_)
                    library_->loadStored();
                done();
            };
            if (!missing.empty())
                runSave(finish);  // the stored scan loses the deleted folders too
            else
                finish();
        });
    });
}

// --- save ---

void BuildCacheController::runSave(Step done)
{
    // Without a scan time there are no results to store, and done runs at once.
    if (!state()->scannedAt) {
        done();
        return;
    }
    gateway_->saveScan(state()->folders, *state()->scannedAt, [this, token = aliveToken(), done](Result<void> saved) {
        if (!token.alive())
            return;
        // A failed save only sets the message. The results stay in the state and done still runs,
        // so the operation ends normally.
        if (!saved)
            update([](BuildCacheState& s) { s.message = tr(text::notSaved); });
        done();
    });
}

// --- grants ---

void BuildCacheController::grant(bool developer, std::function<void(bool)> done)
{
    if (!beginOperation()) {
        if (done)
            done(false);
        return;
    }
    runGrant(developer, [this, done](bool granted) {
        // The lock is released before the caller hears the answer, so its callback can start
        // another operation.
        endOperation();
        if (done)
            done(granted);
    });
}

// Runs inside an operation claimed by grant or scan. An error sets a message and answers false, a
// closed panel answers false without a message, and a new grant reloads the setup before answering
// true. True therefore tells that access was given, not that the reload succeeded.
void BuildCacheController::runGrant(bool developer, std::function<void(bool)> done)
{
    update([](BuildCacheState& s) { s.message.clear(); });
    gateway_->grant(developer, [this, token = aliveToken(), done](Result<std::optional<DesktopLocation>> reply) {
        if (!token.alive())
            return;
        if (!reply) {
            const Error& error = reply.error();
            QString message = tr(text::accessNotSavedRetry);
            // The host's own wording is preferred; the advice to try again is kept for errors from
            // elsewhere.
            if (error.kind == ErrorKind::Host)
                message = error.message.isEmpty() ? tr(text::accessNotSaved) : error.message;
            update([&](BuildCacheState& s) { s.message = message; });
            done(false);
            return;
        }
        if (!reply.value()) {
            done(false);  // the folder panel was closed
            return;
        }
        runLoad([done] { done(true); });
    });
}

void BuildCacheController::grantLibrary(const std::string& kind, bool additional)
{
    if (!library_)
        return;
    // The lock isn't claimed here, because load claims it afterwards. The answer is ignored: the
    // setup is reloaded whether or not access was given.
    library_->grant(kind, additional, [this, token = aliveToken()](bool) {
        if (token.alive())
            load();
    });
}

void BuildCacheController::forget(const std::string& id)
{
    if (!beginOperation()) {
        update([](BuildCacheState& s) { s.message = tr(text::hostBusy); });
        return;
    }
    gateway_->forget(id, [this, token = aliveToken()](Result<void> forgotten) {
        if (!token.alive())
            return;
        if (!forgotten)
            update([](BuildCacheState& s) { s.message = tr(text::accessNotRemoved); });
        // Reloads even after a failure, so the list shows the locations the host reports. Folders
        // of a forgotten location drop out in the load, and the save then stores the shorter list.
        runLoad([this] { runSave([this] { endOperation(); }); });
    });
}

// --- scanning ---

void BuildCacheController::requestScan(int request)
{
    // Request numbers have to rise. With 3 as the last one, another 3 is ignored and 4 is taken,
    // so a request delivered twice starts one scan.
    if (request <= state()->lastScanRequest)
        return;
    // Before anything is loaded a request can only wait for a load that is
    // running or still to come; with none ahead it is dropped.
    const bool waits = state()->loaded || loadAhead_ || pendingLoad_;
    update([request, waits](BuildCacheState& s) {
        // Recorded even when the request is dropped, so the same number can't start a scan later.
        s.lastScanRequest = request;
        s.scanPending = waits;
    });
    if (!waits)
        return;
    if (state()->loaded && !state()->busy && !lock_->held()) {
        update([](BuildCacheState& s) { s.scanPending = false; });
        scan();
        return;
    }
    schedulePending();  // also covers a first load that is still missing
}

// Reads the grants again before walking, because access may have changed since the last load. Only
// the locations are used from the reply; listed folders whose root has lost its grant disappear at
// this point, before the walk begins.
void BuildCacheController::scan()
{
    if (!beginOperation())
        return;
    gateway_->load([this, token = aliveToken()](Result<DesktopSetup> reply) {
        if (!token.alive())
            return;
        if (!reply) {
            update([](BuildCacheState& s) { s.message = tr(text::scanAccessUnreadable); });
            endOperation();
            return;
        }
        update([&](BuildCacheState& s) {
            s.locations = reply.value().locations;
            dropUngrantedFolders(s);
        });
        if (state()->hasScanLocation()) {
            startWalk();
            return;
        }
        // With no usable location the user is asked for one within the same operation. The
        // location is tested again afterwards, since a grant alone doesn't prove that it can be
        // scanned.
        runGrant(true, [this](bool granted) {
            if (granted && state()->hasScanLocation())
                startWalk();
            else
                endOperation();
        });
    });
}

void BuildCacheController::startWalk()
{
    // The selection goes because a finished walk replaces the list it refers to. The old folders
    // stay on show until then, so a stopped or failed walk still has them.
    update([](BuildCacheState& s) {
        s.scanning = true;
        s.stopRequested = false;
        s.activity = ScanActivity{};
        s.message.clear();
        s.selected.clear();
    });
    const AliveToken token = aliveToken();
    walk_ = runner_->start(
        state()->locations,
        [this, token](const FolderScanProgress& progress) {
            // Progress that arrives after the scan has ended must not change the activity.
            if (!token.alive() || !state()->scanning)
                return;
            ScanActivity activity;
            for (const auto& path : progress.recentPaths)
                activity.paths.append(QString::fromStdString(path));
            activity.checked = progress.checked;
            update([&](BuildCacheState& s) { s.activity = activity; });
        },
        [this, token](const FolderScanOutcome& outcome) {
            if (!token.alive())
                return;
            finishWalk(outcome);
        });
}

void BuildCacheController::finishWalk(const FolderScanOutcome& outcome)
{
    // Emptying walk_ tells stop that there is no walk left to cancel, while the local pointer
    // keeps the object alive for the rest of this call.
    auto walk = std::move(walk_);  // ends with this call
    // The count never goes back: with 120 already shown and an outcome of 100, it stays at 120.
    update([&](BuildCacheState& s) { s.activity.checked = std::max(s.activity.checked, outcome.checked); });

    // A walk that found nothing because nothing could be walked is a failed
    // walk, not an empty result: the previous list stays.
    const bool nothingWalked = outcome.folders.empty() && outcome.startFoldersWalked == 0 && !outcome.skipped.empty();
    // Tested before nothingWalked, so a walk stopped before it reached a folder reads as stopped
    // and not as failed. Both early exits leave the folders and the scan time alone.
    if (outcome.status == FolderScanOutcome::Status::Cancelled) {
        update([](BuildCacheState& s) { s.message = tr(text::scanStopped); });
        finishScan();
        return;
    }
    if (outcome.status == FolderScanOutcome::Status::Failed || nothingWalked) {
        if (!outcome.error.empty())
            qWarning("Folder scan failed: %s", outcome.error.c_str());
        update([](BuildCacheState& s) { s.message = tr(text::scanFailed); });
        finishScan();
        return;
    }
    update([&](BuildCacheState& s) {
        s.folders = outcome.folders;
        sortLargestFirst(s.folders);
        s.errors.clear();
        s.blocked.clear();
        // Set before the save, which does nothing without a scan time.
        s.scannedAt = clock_();
        s.message = outcome.skipped.empty() ? QString() : tr(text::skippedLocations);
    });
    runSave([this] {
        // scanning is still true here, so a stop pressed during the save is seen and the library
        // part is skipped. The operation stays claimed until the library has finished as well.
        if (state()->stopRequested || !library_) {
            finishScan();
            return;
        }
        library_->scanAfterFolders([this, token = aliveToken()] {
            if (token.alive())
                finishScan();
        });
    });
}

void BuildCacheController::finishScan()
{
    invalidateStorage();
    endOperation();
}

// Only asks for the end. The operation finishes through its own callbacks and holds the lock until
// then. Loads, grants and restores outside a scan have no stop and run to their end.
void BuildCacheController::stop()
{
    if (!state()->busy)
        return;
    if (state()->scanning) {
        update([](BuildCacheState& s) { s.stopRequested = true; });
        // One scan has two parts, the folder walk and the library, and either may be running, so
        // both are told.
        if (walk_)
            walk_->cancel();
        if (library_)
            library_->cancelScan();
    } else if (removal_) {
        // The folder in hand is still finished; removeNext sees the request before it takes the
        // next one.
        update([](BuildCacheState& s) { s.stopRequested = true; });
    }
}

void BuildCacheController::invalidateStorage()
{
    ref_.invalidate(storageSnapshotProvider);
}

// --- review ---

void BuildCacheController::setFilter(const QString& filter)
{
    if (filter == state()->filter || !build_cache_filter::chips().contains(filter))
        return;
    // The selection doesn't carry over to another filter, so a removal can't include folders
    // picked under the previous one.
    update([&](BuildCacheState& s) {
        s.filter = filter;
        s.selected.clear();
    });
}

void BuildCacheController::setSelected(const std::string& path, bool selected)
{
    const GeneratedFolder* folder = state()->folder(path);
    // Selecting needs a listed, selectable folder and idle controls. Deselecting passes at any
    // time, even for a path that is no longer listed.
    if (selected && (!folder || !state()->selectable(*folder) || state()->controlsBusy()))
        return;
    if ((state()->selected.count(path) != 0) == selected)
        return;
    update([&](BuildCacheState& s) {
        if (selected)
            s.selected.insert(path);
        else
            s.selected.erase(path);
    });
}

void BuildCacheController::clearSelection()
{
    if (state()->selected.empty())
        return;
    update([](BuildCacheState& s) { s.selected.clear(); });
}

std::vector<GeneratedFolder> BuildCacheController::prepareRemoval()
{
    if (state()->controlsBusy())
        return {};
    auto targets = state()->removalTargets();
    // Trims the selection to what can be removed, so that what is shown as selected matches the
    // returned list. With five selected and four still valid, four stay selected.
    if (targets.size() != state()->selected.size()) {
        std::set<std::string> valid;
        for (const auto& target : targets)
            valid.insert(target.path);
        update([&](BuildCacheState& s) { s.selected = valid; });
    }
    return targets;
}

// --- removal ---

void BuildCacheController::remove(DesktopRemovalChoice choice)
{
    // Worked out again here, because the state may have changed since prepareRemoval returned its
    // list. An empty list leaves the lock alone.
    auto targets = state()->removalTargets();
    if (targets.empty() || !beginOperation())
        return;
    removal_ = std::make_shared<RemovalRun>();
    removal_->targets = std::move(targets);
    removal_->permanent = choice == DesktopRemovalChoice::Permanent;
    const bool permanent = removal_->permanent;
    const int total = int(removal_->targets.size());
    update([&](BuildCacheState& s) {
        s.message.clear();
        // A request left over from an earlier stop would end this run before its first folder.
        s.stopRequested = false;
        s.removalStage = permanent ? QStringLiteral("Deleting folders permanently")
                                   : QStringLiteral("Moving folders to %1").arg(desktopBinName());
        s.currentPath.clear();
        s.processed = 0;
        s.total = total;
    });
    removeNext();
}

// One turn of the removal loop: it starts one folder, and settle posts the next turn once the
// outcome is known. Folders are thus removed strictly one after another.
void BuildCacheController::removeNext()
{
    auto run = removal_;
    if (!run)
        return;
    if (run->next >= run->targets.size() || state()->stopRequested) {
        finishRemoval();
        return;
    }
    const GeneratedFolder target = run->targets[run->next++];
    update([&](BuildCacheState& s) {
        s.currentPath = QString::fromStdString(target.path);
        // Deselected before the outcome is known, so a folder that fails has to be selected again
        // for another try.
        s.selected.erase(target.path);
        s.errors.erase(target.path);
    });

    const AliveToken token = aliveToken();
    // Applies one folder's outcome, then goes on with the next on a later turn.
    auto settle = [this, token, run, target](std::optional<std::string> undoToken,
                                             std::optional<FolderRemovalRefusal> refusal,
                                             std::optional<Error> error) {
        // A reply that comes after disposal, or for a run that is no longer current, changes
        // nothing.
        if (!token.alive() || removal_ != run)
            return;
        update([&](BuildCacheState& s) {
            // A token means success, even an empty one; then a refusal is looked at, then an
            // error. With none of the three the folder gets the general sentence.
            if (undoToken) {
                run->removed += 1;
                run->removedBytes = saturatingAdd(run->removedBytes, target.bytes);
                // Permanent deletion passes an empty token, so it leaves no Undo record.
                if (!undoToken->empty())
                    s.undoRecords.push_back({*undoToken, target});
                std::erase_if(s.folders, [&](const GeneratedFolder& f) { return f.path == target.path; });
                s.selected.erase(target.path);
                s.blocked.erase(target.path);
            } else if (refusal) {
                run->failed += 1;
                s.errors[target.path] = QString::fromStdString(refusal->message);
                // A folder that has vanished leaves the list, and the message stored just above
                // goes with it because no entry is left to show it. A refusal that brings a folder
                // replaces the listed entry with it; one without marks the path as blocked.
                if (refusal->gone) {
                    run->gone += 1;
                    std::erase_if(s.folders, [&](const GeneratedFolder& f) { return f.path == target.path; });
                    s.blocked.erase(target.path);
                    s.errors.erase(target.path);
                } else if (!refusal->folder) {
                    s.blocked.insert(target.path);
                } else {
                    for (auto& folder : s.folders) {
                        if (folder.path == target.path)
                            folder = *refusal->folder;
                    }
                }
            } else {
                run->failed += 1;
                s.errors[target.path] = error ? removalErrorText(*error) : tr(text::couldNotRemove);
            }
            // Gone folders are already inside failed, so 3 removed and 2 failed out of 8 give 5
            // processed.
            s.processed = run->removed + run->failed;
        });
        // Posted and not called directly, so that a gateway answering at once doesn't nest one
        // call per folder.
        post([this] { removeNext(); });
    };

    if (run->permanent) {
        if (!permanent_) {
            // Goes through settle like any other failure, so each folder gets its error and the
            // run still reaches finishRemoval.
            settle(std::nullopt, std::nullopt, Error::notImplemented(QStringLiteral("No permanent removal")));
            return;
        }
        permanent_->deletePermanently(target, [settle](RemovalResult<void> result) {
            if (result.refused())
                settle(std::nullopt, result.refusal(), std::nullopt);
            else if (result.answer())
                settle(std::string(), std::nullopt, std::nullopt);
            else
                settle(std::nullopt, std::nullopt, result.answer().error());
        });
        return;
    }
    gateway_->trash(target, [settle](RemovalResult<std::string> result) {
        if (result.refused())
            settle(std::nullopt, result.refusal(), std::nullopt);
        else if (result.answer())
            settle(result.answer().value(), std::nullopt, std::nullopt);
        else
            settle(std::nullopt, std::nullopt, result.answer().error());
    });
}

void BuildCacheController::finishRemoval()
{
    // Emptying removal_ ends the run for stop and for late replies, while the local pointer keeps
    // its totals for the summary.
    auto run = std::move(removal_);
    // The folders are gone from disk whatever the bookkeeping says: a rejected
    // total is logged, and the summary and refresh still happen.
    if (run->removed > 0) {
        ref_.notifier(localDataProvider)
            ->recordCleanup(run->removedBytes, run->removed, !run->permanent)
            .then([](const Result<void>& recorded) {
                if (!recorded)
                    qWarning("Cleanup totals not updated: %s", qUtf8Printable(recorded.error().message));
            });
    }
    update([&](BuildCacheState& s) {
        sortLargestFirst(s.folders);
        QString message = QStringLiteral("%1 folders ").arg(run->removed);
        message += run->permanent ? QStringLiteral("permanently deleted")
                                  : QStringLiteral("moved to %1").arg(desktopBinName());
        message += QLatin1Char('.');
        if (s.stopRequested)
            message += QStringLiteral(" Cleanup stopped; remaining folders were kept.");
        if (run->gone >= 1)
            message += QStringLiteral(" %1 no longer available; removed from the list.").arg(run->gone);
        // With 5 failed and 2 of them gone, the message reports 2 no longer available and 3 not
        // removed. When all failures are gone folders, this sentence is left out.
        if (run->failed > run->gone)
            message += QStringLiteral(" %1 not removed. See the details below.").arg(run->failed - run->gone);
        s.message = message;
    });
    // Stores the shortened list, so that the next load doesn't bring the removed folders back. The
    // lock is held until the save has answered.
    runSave([this] {
        invalidateStorage();
        endOperation();
    });
}

// --- Undo ---

void BuildCacheController::restore()
{
    if (state()->undoRecords.empty() || !beginOperation())
        return;
    restoring_ = std::make_shared<RestoreRun>();
    restoring_->records = state()->undoRecords;
    restoreNext();
}

// Restores one record per turn, in the same way as removeNext. A failure doesn't end the run; the
// remaining records are still tried.
void BuildCacheController::restoreNext()
{
    auto run = restoring_;
    if (!run)
        return;
    if (run->next >= run->records.size()) {
        finishRestore();
        return;
    }
    const BuildCacheUndoRecord record = run->records[run->next++];
    gateway_->restore(record.token, [this, token = aliveToken(), run, record](Result<void> restored) {
        if (!token.alive() || restoring_ != run)
            return;
        if (restored) {
            run->restored += 1;
            run->restoredBytes = saturatingAdd(run->restoredBytes, record.folder.bytes);
            update([&](BuildCacheState& s) {
                // Only a restored record is erased. A failed one stays in the state, so Undo can
                // be tried again.
                std::erase_if(s.undoRecords, [&](const BuildCacheUndoRecord& r) { return r.token == record.token; });
                // A scan since the removal may already have listed a folder at this path, and
                // adding it again would show it twice.
                if (!s.folder(record.folder.path))
                    s.folders.push_back(record.folder);
            });
        }
        post([this] { restoreNext(); });
    });
}

void BuildCacheController::finishRestore()
{
    auto run = std::move(restoring_);
    if (run->restored > 0) {
        ref_.notifier(localDataProvider)
            ->undoCleanup(run->restoredBytes, run->restored)
            .then([](const Result<void>& undone) {
                if (!undone)
                    qWarning("Cleanup totals not updated: %s", qUtf8Printable(undone.error().message));
            });
    }
    update([&](BuildCacheState& s) {
        sortLargestFirst(s.folders);
        s.message = QStringLiteral("%1 folders restored.").arg(run->restored);
        // Records still present after the run are those that could not be restored, since
        // successful ones were erased along the way.
        if (!s.undoRecords.empty())
            s.message += QStringLiteral(" Some originals already exist or access changed.");
    });
    // Stores the list with the restored folders in it, then refreshes the storage figures before
    // the operation ends.
    runSave([this] {
        invalidateStorage();
        endOperation();
    });
}

const NotifierProvider<BuildCacheController> buildCacheControllerProvider{
    "buildCacheController", [](Ref& ref) { return std::make_shared<BuildCacheController>(ref); }};

}  // namespace bn
