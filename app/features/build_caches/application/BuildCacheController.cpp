// The build-cache controller: its services, the operation lock, load, save,
// grants, stop and the selection. Scanning lives in BuildCacheScan.cpp,
// removal and Undo in BuildCacheRemoval.cpp.
#include "app/features/build_caches/application/BuildCacheController.h"

#include <QtDebug>
#include <algorithm>

#include "app/features/build_caches/application/BuildCacheMessages.h"
#include "app/services/StorageService.h"
#include "base/MainThread.h"
#include "protocol/ErrorCodes.h"

namespace bn {

namespace {
namespace text = build_cache_text;
}

BuildCacheController::BuildCacheController(Ref ref) : Notifier(std::make_shared<const BuildCacheState>()), ref_(ref)
{
    gateway_ = ref_.read(buildCacheGatewayProvider);
    permanent_ = ref_.read(permanentBuildCacheGatewayProvider);
    runner_ = ref_.read(folderScanRunnerProvider);
    presence_ = ref_.read(pathPresenceProvider);
    library_ = ref_.read(desktopLibraryLinkProvider);
    clock_ = ref_.read(buildCacheClockProvider);
    lock_ = ref_.notifier(desktopOperationLockProvider);
    const QString owner = QString::fromLatin1(kLockOwner);
    // A lock held by this controller's own operation shows as `busy`; `otherBusy` is set just for
    // a different owner.
    auto otherHolds = [owner](const DesktopOperationLockState& lock) { return lock.held && lock.owner != owner; };
    if (otherHolds(*lock_->state())) {
        BuildCacheState initial;
        initial.otherBusy = true;
        setState(std::move(initial));
    }
    // A grant made elsewhere (a review's "Add folder") reaches the library
    // first: read the grants again, so "Saved folders" lists it too. An empty
    // list is a library without a host, and a list reported before is one
    // this controller already answered.
    if (library_)
        libraryGrants_ = library_->watchGrants([this](const std::vector<FolderGrant>& grants) {
            if (!isAlive() || grants.empty() || grants == lastLibraryGrants_)
                return;
            lastLibraryGrants_ = grants;
            // Before the first load there is nothing to refresh, because that load reads the
            // grants itself. A list equal to the present locations needs no reading either.
            if (!state()->loaded || grants == state()->locations)
                return;
            grantsChanged_ = true;
            schedulePending();
        });
    lockChanges_ = lock_->listen([this, otherHolds](const std::shared_ptr<const DesktopOperationLockState>& lock) {
        const bool other = otherHolds(*lock);
        if (other != state()->otherBusy)
            update([other](BuildCacheState& s) { s.otherBusy = other; });
        // Any release, by this controller or another owner, is the moment when deferred work can
        // run.
        if (!lock->held)
            schedulePending();
    });
}

BuildCacheController::~BuildCacheController() = default;

void BuildCacheController::onDispose()
{
    // The subscriptions end first: resetting the lease opens the lock, and its listener must not
    // call back into a controller that is going away.
    lockChanges_.cancel();
    libraryGrants_.cancel();
    walk_.reset();
    removal_.reset();
    restoring_.reset();
    lease_.reset();
}

void BuildCacheController::update(const std::function<void(BuildCacheState&)>& change)
{
    // The published state is const and shared with readers, so a change is made on a copy. Fields
    // set in one call are published together.
    BuildCacheState next = *state();
    change(next);
    setState(std::move(next));
}

void BuildCacheController::post(Step step)
{
    // The token drops the step if the controller goes before the main thread reaches it, since
    // steps capture a plain `this`.
    postToMain([token = aliveToken(), step = std::move(step)] {
        if (token.alive())
            step();
    });
}

Subscription BuildCacheController::attachPage()
{
    ++*pages_;
    // The subscription may outlive the controller, so it holds the page count weakly. With two
    // pages open, the first to leave lowers the count to 1 and the second to 0, which stops the
    // running work.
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
    if (!isAlive() || state()->busy)
        return false;
    // A caller that gets true must reach endOperation() on every path, or the lock stays held and
    // every later operation is refused.
    lease_ = lock_->tryAcquire(QString::fromLatin1(kLockOwner));
    if (!lease_)
        return false;
    update([](BuildCacheState& s) { s.busy = true; });
    return true;
}

void BuildCacheController::endOperation()
{
    // The state turns idle before the lock opens, so listeners told of the release do not see this
    // controller as still busy.
    update([](BuildCacheState& s) {
        s.busy = false;
        s.scanning = false;
        s.removalStage.clear();
        s.currentPath.clear();
    });
    lease_.reset();  // opens the lock; waiting work runs on the next turn
    schedulePending();
}

void BuildCacheController::schedulePending()
{
    // One queued turn is enough: the lock listener and endOperation() both come here on the same
    // release.
    if (pendingScheduled_ || !isAlive())
        return;
    // Three things can wait: a first load that was refused, a requested scan, and changed grants.
    if (!(pendingLoad_ && !state()->loaded) && !state()->scanPending && !grantsChanged_)
        return;
    pendingScheduled_ = true;
    post([this] {
        pendingScheduled_ = false;
        runPending();
    });
}

void BuildCacheController::runPending()
{
    if (state()->busy || lock_->held())
        return;  // the next release schedules again
    // One piece of work runs per turn, loads before the scan because a scan needs the loaded
    // locations. Each ends through endOperation(), which schedules what is left.
    if (pendingLoad_ && !state()->loaded) {
        pendingLoad_ = false;
        load();
        return;
    }
    if (grantsChanged_ && state()->loaded) {
        // Cleared before the load starts, so grants that change while it runs set the flag again
        // and lead to another load.
        grantsChanged_ = false;
        load();
        return;
    }
    if (state()->scanPending && state()->loaded) {
        update([](BuildCacheState& s) { s.scanPending = false; });
        scan();
    }
}

// --- load ---

void BuildCacheController::load()
{
    if (!beginOperation()) {
        // A refused reload is not remembered here, since the state already has usable data.
        if (!state()->loaded)
            pendingLoad_ = true;  // the first load must happen; run it when idle
        return;
    }
    pendingLoad_ = false;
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

void BuildCacheController::runLoad(Step done)
{
    // Runs inside an operation that the caller has begun and neither takes nor frees the lock.
    // While the controller lives, each path ends in `done`, which callers use to go on or to end
    // the operation.
    gateway_->load().then(aliveToken(), [this, done](Result<DesktopSetup> reply) {
        if (!reply) {
            // A host without this call counts as loaded with nothing stored. Other errors leave
            // `loaded` as it was, so a first load can be tried again.
            if (reply.error().kind == ErrorKind::NotImplemented)
                update([](BuildCacheState& s) { s.loaded = true; });
            else
                update([](BuildCacheState& s) { s.message = text::accessUnreadable(); });
            done();
            return;
        }
        auto setup = std::make_shared<DesktopSetup>(std::move(reply).value());
        std::vector<std::string> candidates;
        // A first load checks the stored folders; a later one checks those in the state, since
        // those are the ones it keeps.
        for (const auto& folder : state()->loaded ? state()->folders : setup->folders)
            candidates.push_back(folder.path);
        presence_->findMissing(candidates, [this, token = aliveToken(), done, setup](std::set<std::string> missing) {
            // findMissing() takes a plain callback, so the token that then() receives elsewhere is
            // checked by hand here.
            if (!token.alive())
                return;
            update([&](BuildCacheState& s) {
                s.locations = setup->locations;
                s.settingsNotice = setup->settingsNotice.value_or(QString());
                // A reload refreshes the grants but keeps the scan results in memory, which may be
                // newer than the stored ones.
                if (!s.loaded) {
                    s.folders = setup->folders;
                    s.scannedAt = setup->scannedAt;
                }
                // With folders a and b and b missing, a stays, and b also loses its error and
                // blocked entries below.
                std::erase_if(s.folders, [&](const GeneratedFolder& f) { return missing.count(f.path) != 0; });
                for (const auto& path : missing) {
                    s.errors.erase(path);
                    s.blocked.erase(path);
                }
                s.dropUngrantedFolders();
                if (!s.loaded)
                    s.dropScanDateWithoutLocations();
                // Set after the tests above, which need to know whether this is the first load.
                s.loaded = true;
                const bool unavailable = std::any_of(s.locations.begin(), s.locations.end(),
                                                     [](const FolderGrant& l) { return !l.available; });
                if (unavailable)
                    s.message = text::needAccessAgain();
            });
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
    // Without a scan date there is no scan to store; `done` still runs so that the operation can
    // end.
    if (!state()->scannedAt) {
        done();
        return;
    }
    gateway_->saveScan(state()->folders, *state()->scannedAt).then(aliveToken(), [this, done](Result<void> saved) {
        // A failed save leaves the list in memory as it is and the operation goes on; the user
        // gets just the message.
        if (!saved)
            update([](BuildCacheState& s) { s.message = text::notSaved(); });
        done();
    });
}

// --- grants ---

Future<bool> BuildCacheController::grant(bool developer)
{
    if (!beginOperation())
        return Future<bool>::ready(false);
    // Answers "not granted" when the controller goes before the grant ends.
    PromiseGuard<bool> granted(false);
    runGrant(developer, [this, granted](bool ok) {
        // The operation ends before the future completes, so code waiting on the answer finds the
        // controller idle and can start the next one.
        endOperation();
        granted.complete(ok);
    });
    return granted.future();
}

void BuildCacheController::runGrant(bool developer, std::function<void(bool)> done)
{
    // With the settings file unreadable the host refuses every grant of this
    // run, so the folder panel would only lead to a refusal: say why instead.
    if (!state()->settingsNotice.isEmpty()) {
        update([](BuildCacheState& s) { s.message = s.settingsNotice; });
        done(false);
        return;
    }
    // An old message would otherwise look like the outcome of this grant.
    update([](BuildCacheState& s) { s.message.clear(); });
    gateway_->grant(developer).then(aliveToken(), [this, done](Result<std::optional<FolderGrant>> reply) {
        if (!reply) {
            refuseGrant(reply.error(), done);
            return;
        }
        if (!reply.value()) {
            done(false);  // the folder panel was closed
            return;
        }
        // The returned grant is not added by hand; the reload reads the whole list. The answer is
        // true even if that reload fails, because the grant itself was made.
        runLoad([done] { done(true); });
    });
}

void BuildCacheController::refuseGrant(const Error& error, std::function<void(bool)> done)
{
    // Just a refusal from the host with the denied code leads to the question about the settings
    // file; other errors are reported directly.
    const bool denied = error.kind == ErrorKind::Host && error.code == QLatin1String(protocol::error_code::denied);
    if (!denied) {
        update([&](BuildCacheState& s) { s.message = text::grantFailed(error); });
        done(false);
        return;
    }
    // An unreadable settings file refuses every grant of this run: "try
    // again" would not help, the host's notice says what would.
    gateway_->settingsNotice().then(aliveToken(), [this, error, done](Result<std::optional<QString>> notice) {
        // The reply may fail or hold no notice; both fall back to the general message. A known
        // notice is also stored, so the next runGrant() stops before opening the panel.
        const bool known = notice && notice.value();
        update([&](BuildCacheState& s) {
            s.message = known ? *notice.value() : text::grantFailed(error);
            if (known)
                s.settingsNotice = *notice.value();
        });
        done(false);
    });
}

void BuildCacheController::grantLibrary(const std::string& kind, bool additional)
{
    if (!library_)
        return;
    // Asks for a load whatever the answer was.
    library_->grant(kind, additional).then(aliveToken(), [this](const Result<bool>&) { load(); });
}

void BuildCacheController::forget(const std::string& id)
{
    if (!beginOperation()) {
        // Unlike a refused first load, this request is not queued, so the user is told to repeat
        // it.
        update([](BuildCacheState& s) { s.message = text::hostBusy(); });
        return;
    }
    gateway_->forget(id).then(aliveToken(), [this](Result<void> forgotten) {
        // What was said about the list before no longer applies.
        update([&](BuildCacheState& s) { s.message = forgotten ? QString() : text::accessNotRemoved(); });
        // The reload runs even when forgetting failed, so the list shows what the host really
        // holds.
        runLoad([this] {
            runSave([this] {
                // Comes after the save on purpose: runSave() writes nothing without a scan date,
                // and the shortened list has to be stored first.
                update([](BuildCacheState& s) { s.dropScanDateWithoutLocations(); });
                endOperation();
            });
        });
    });
}

// --- stop ---

void BuildCacheController::stop()
{
    if (!state()->busy)
        return;
    // This just asks for a stop; `busy` clears when the running work reaches endOperation(). A
    // scan has its walk and the library's scan cancelled, a removal gets the flag alone, and
    // loads, grants and saves run to their end.
    if (state()->scanning) {
        update([](BuildCacheState& s) { s.stopRequested = true; });
        if (walk_)
            walk_->cancel();
        if (library_)
            library_->cancelScan();
    } else if (removal_) {
        update([](BuildCacheState& s) { s.stopRequested = true; });
    }
}

void BuildCacheController::invalidateStorage() { ref_.invalidate(storageSnapshotProvider); }

// --- review ---

void BuildCacheController::setFilter(const QString& filter)
{
    // A name that is not among the chips is ignored. A real change also clears the selection, so
    // no folder picked under the old filter stays selected out of sight.
    if (filter == state()->filter || !build_cache_filter::chips().contains(filter))
        return;
    update([&](BuildCacheState& s) {
        s.filter = filter;
        s.selected.clear();
    });
}

void BuildCacheController::setSelected(const std::string& path, bool selected)
{
    const GeneratedFolder* folder = state()->folder(path);
    // Selecting needs a known, selectable folder and idle controls. Deselecting is allowed at any
    // time, even for a path that is no longer listed.
    if (selected && (!folder || !state()->selectable(*folder) || state()->controlsBusy()))
        return;
    // Nothing is published when the path is already in the wanted state.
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
    // Some selected paths may no longer be removable. If 5 are selected and 4 are targets, the
    // selection shrinks to those 4, so it matches the list returned for the review.
    if (targets.size() != state()->selected.size()) {
        std::set<std::string> valid;
        for (const auto& target : targets)
            valid.insert(target.path);
        update([&](BuildCacheState& s) { s.selected = valid; });
    }
    return targets;
}

const NotifierProvider<BuildCacheController> buildCacheControllerProvider{
    "buildCacheController", [](Ref& ref) { return std::make_shared<BuildCacheController>(ref); }};

}  // namespace bn
