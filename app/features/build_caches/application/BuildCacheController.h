#pragma once
// The build-cache controller: one for the whole app. It keeps the folder
// grants, the stored and scanned generated folders, the selection, the
// per-folder outcomes and the session Undo of Trash moves, and runs load,
// scan, grant, forget, removal and Undo one at a time under the app's desktop
// operation lock. Every page that shows build caches watches it, so nothing is
// lost when a page closes and a second page never works on a stale copy.
// Its operations live in one file per job: BuildCacheController.cpp (load,
// grants, selection, state), BuildCacheScan.cpp (the folder scan and the
// library scan that follows it), BuildCacheRemoval.cpp (Trash, deletion, Undo).
//
//   auto caches = container.notifier(buildCacheControllerProvider);
//   Subscription page = caches->attachPage();   // while a page shows it
//   caches->load();
//   caches->requestScan(shellCounter);           // runs once per raised value, when idle
//   auto targets = caches->prepareRemoval();      // then ask chooseDesktopRemoval
//   caches->remove(DesktopRemovalChoice::Trash);
//   caches->restore();                            // "Undo move"
//
// No operation throws; failures become `message`. Operations that find the
// controller or the lock busy do nothing (a scan request waits instead).
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/state/ProviderContainer.h"
#include "app/features/build_caches/application/BuildCacheServices.h"
#include "app/features/build_caches/application/BuildCacheState.h"
#include "app/features/desktop_shared/application/DesktopOperationLock.h"
#include "app/features/desktop_shared/application/DesktopRemovalChoice.h"
#include "app/features/file_library/application/DesktopLibraryLink.h"

namespace bn {

class BuildCacheController : public Notifier<BuildCacheState> {
public:
    // The owner name it holds the desktop operation lock under.
    static constexpr const char* kLockOwner = "buildCaches";

    explicit BuildCacheController(Ref ref);
    ~BuildCacheController() override;

    // While any returned subscription is active a page shows this state; when
    // the last one ends, a running scan or cleanup is asked to stop.
    Subscription attachPage();

    // Reads the grants and (first time) the stored scan; drops folders whose
    // grant is unavailable or that no longer exist. Skipped while busy (the
    // first load then runs once the app is idle).
    void load();
    // The "Scan" button: re-reads the grants, asks for the home folder when no
    // scan location is available, walks, stores the result, then runs the
    // library scan when there is a library.
    void scan();
    // Asks the host for a grant (home folder when `developer`, else a project
    // folder through the folder panel); then loads. True when a grant came
    // back; false when refused, busy, or the panel was closed.
    Future<bool> grant(bool developer);
    // Grants a library location through the desktop library, then loads.
    // Does nothing without a library.
    void grantLibrary(const std::string& kind, bool additional);
    bool hasLibrary() const { return static_cast<bool>(library_); }
    void forget(const std::string& id);
    // A scan request counter: each value above the last one acted on asks for
    // one scan, run at once when idle and loaded, else as soon as it is. A
    // request made before anything loaded waits only for the load that is
    // running or still to come, and is dropped when that load fails.
    void requestScan(int request);
    // "Stop scan" / "Stop cleanup".
    void stop();

    void setFilter(const QString& filter);
    void setSelected(const std::string& path, bool selected);
    void clearSelection();

    // The folders "Review selection" would remove. Selected paths that can no
    // longer be removed (incomplete or blocked folders) are deselected here,
    // so the selection bar shows what will happen.
    std::vector<GeneratedFolder> prepareRemoval();
    // Removes the removal targets one at a time, in list order.
    void remove(DesktopRemovalChoice choice);
    // "Undo move": restores every Trash move of this run, oldest first.
    void restore();

protected:
    void onDispose() override;

private:
    struct RemovalRun;
    struct RestoreRun;
    using Step = std::function<void()>;

    bool beginOperation();
    void endOperation();
    void schedulePending();
    void runPending();
    void update(const std::function<void(BuildCacheState&)>& change);

    void runLoad(Step done);
    void runGrant(bool developer, std::function<void(bool)> done);
    // A failed grant's message: the settings notice when the host refused
    // it for an unreadable settings file, else grantFailed's sentence.
    void refuseGrant(const Error& error, std::function<void(bool)> done);
    void runSave(Step done);
    void startWalk();
    void finishWalk(const FolderScanOutcome& outcome);
    void finishScan();
    void removeNext();
    void settleRemoval(const std::shared_ptr<RemovalRun>& run, const GeneratedFolder& target,
                       std::optional<std::string> undoToken, std::optional<FolderRemovalRefusal> refusal,
                       std::optional<Error> error);
    void finishRemoval();
    void restoreNext();
    void finishRestore();
    void post(Step step);
    void invalidateStorage();

    Ref ref_;
    std::shared_ptr<BuildCacheGateway> gateway_;
    std::shared_ptr<PermanentBuildCacheGateway> permanent_;
    std::shared_ptr<FolderScanRunner> runner_;
    std::shared_ptr<PathPresence> presence_;
    std::shared_ptr<DesktopLibraryLink> library_;
    std::function<QDateTime()> clock_;
    std::shared_ptr<DesktopOperationLock> lock_;
    Subscription lockChanges_;
    Subscription libraryGrants_;
    std::vector<FolderGrant> lastLibraryGrants_;  // the grants the library last reported
    bool grantsChanged_ = false;                  // the library read other grants than ours: load again when idle
    DesktopOperationLease lease_;
    std::unique_ptr<FolderScanHandle> walk_;
    std::shared_ptr<RemovalRun> removal_;
    std::shared_ptr<RestoreRun> restoring_;
    std::shared_ptr<int> pages_ = std::make_shared<int>(0);
    bool pendingLoad_ = false;
    bool loadAhead_ = true;  // a load is running, or none has run yet
    bool pendingScheduled_ = false;
};

extern const NotifierProvider<BuildCacheController> buildCacheControllerProvider;

}  // namespace bn
