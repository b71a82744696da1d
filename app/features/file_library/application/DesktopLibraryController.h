#pragma once
// The desktop library controller: one for the whole app. It holds the
// current library scan, the grants as the host last reported them, and the
// progress, message and per-item failures of the one long operation that may
// run: load, scan, grant, the duplicate check, removal and Undo. Each takes
// the app-wide desktop operation lock, so no folder operation of the Build
// caches page overlaps it; the library scan that follows a folder scan runs
// under the Build caches page's lease instead (DesktopLibraryLink).
// Its operations live in one file per job: DesktopLibraryController.cpp
// (load, scan and merge, save, grants, state), DesktopLibraryDuplicates.cpp
// (the duplicate check; its pure steps in DuplicateRounds),
// DesktopLibraryRemoval.cpp (Trash, deletion, Undo).
//
//   auto library = container.notifier(desktopLibraryControllerProvider);
//   library->load().then([](const Result<void>&) { ... });
//   library->scan();                                   // Future<bool>: a new index was published
//   library->checkDuplicates();
//   library->trash(paths, {.days = 30});               // or deletePermanently
//   library->undo();                                   // restores this run's Trash moves, newest first
//   library->undo(library_scope::of(category));        // ... only those made from that review
//   library->cancel();                                 // the only call accepted while another runs
//
// No operation throws or fails its future; every outcome is the state's
// message. Operations that find the controller or the lock busy do nothing.
#include <QDateTime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/state/Future.h"
#include "app/core/state/ProviderContainer.h"
#include "app/features/desktop_shared/application/DesktopOperationLock.h"
#include "app/features/file_library/application/DesktopLibraryServices.h"
#include "app/features/file_library/application/DesktopLibraryState.h"

namespace bn {

// What a review promises about the items it hands to a removal.
struct DesktopLibraryRemovalOptions {
    std::optional<int> days;  // the age filter (30, 90, 365), when the review listed items by age
    bool duplicates = false;  // the paths come from the duplicates review
    bool unknown = false;     // the review listed items whose last use is unknown
    QString scope;            // the review that asks (library_scope): its outcome and Undo belong to it
};

class DesktopLibraryController : public Notifier<DesktopLibraryState> {
public:
    static constexpr const char* kLockOwner = "library";
    static constexpr std::size_t kMaxCleanupItems = 1000;

    // A Trash move of this run that Undo can restore.
    struct UndoEntry {
        std::string token;
        DesktopFileEntry entry;       // as the scan listed it before the move
        QString scope;                // the review it was moved from
        bool compared = false;        // the scan it left had been compared
        std::vector<EntryPtr> group;  // its duplicate group then (itself included), in group order
    };

    explicit DesktopLibraryController(Ref ref);
    ~DesktopLibraryController() override;

    // Reads the saved index (once, unless forced). A load already running is
    // shared; while another operation runs it completes at once.
    Future<void> load(bool force = false);
    // Walks the granted locations, merges the walk with the current scan,
    // saves and publishes it. True when a new index was published.
    Future<bool> scan();
    // Asks the host for a grant of `kind` ("files", "downloads",
    // "applications"), then loads again. True when access was granted.
    Future<bool> grant(const std::string& kind, bool additional = false);
    // Asks the running scan, comparison or removal to stop.
    void cancel();
    // Sends the scan to the host; false on any error (not reported).
    Future<bool> save(const ScanPtr& scan);

    // Compares the contents of same-size files and replaces the duplicate
    // groups; the outcome belongs to the review of `scope`.
    Future<void> checkDuplicates(const QString& scope = library_scope::of(DesktopLibraryCategory::Duplicates));

    // Moves the paths to the Trash / deletes them, in the order given.
    Future<void> trash(const std::vector<std::string>& paths, DesktopLibraryRemovalOptions options = {});
    Future<void> deletePermanently(const std::vector<std::string>& paths, DesktopLibraryRemovalOptions options = {});
    // Restores this run's Trash moves, newest first: all of them, or those
    // made from the review of `scope` (the outcome then belongs to it). A file
    // that comes back unchanged takes its place in its duplicate group again.
    Future<void> undo();
    Future<void> undo(const QString& scope);
    bool canUndo() const { return !undoEntries_.empty(); }

    // Shows an entry in the file manager: true when shown, false when the
    // host no longer reveals it (changed, access gone), the host's error when
    // no file manager could show it.
    Future<bool> reveal(const DesktopFileEntry& entry);
    // Whether permanent deletion is offered.
    bool offersPermanentDeletion() const { return static_cast<bool>(permanent_); }
    // The current time the reviews' age filters use.
    QDateTime now() const { return clock_(); }

    // For the Build caches page: runs a scan under the page's lease (it holds
    // the lock meanwhile); completes once it ended, true when it scanned.
    Future<bool> scanUnderLease();
    // Loads the saved index as soon as no desktop operation runs.
    void loadWhenIdle();

protected:
    void onDispose() override;

private:
    struct Publish {
        std::optional<ScanActivity> activity;
        bool busy = false;
        std::vector<DesktopLibraryFailure> failures;
        QString message;
        qint64 processed = 0;
        std::optional<ScanPtr> scan;  // not given: the current scan stays
        QString stage;
        std::optional<qint64> total;
        QString scope;        // the review the message and failures belong to
        bool loaded = false;  // a load ended (it stays so once set)
    };
    struct Removal;
    struct Comparison;
    struct Restore;

    void publishState(Publish values);
    void setUndoState(DesktopLibraryState& state) const;
    Future<void> restore(std::optional<QString> scope);
    // Starts an operation: sets `running` and takes the lock (unless the
    // caller's lease covers it). False while another runs.
    bool begin(bool underLease = false);
    void end();
    void publishIdleIfBusy();
    void invalidateStorage();
    void runPendingLoad();
    void releaseFreeMemoryLater();

    // The steps of an operation add their continuations with this
    // controller's alive token and hand its PromiseGuard on: when the
    // controller dies mid-way, the dropped step releases the guard, which
    // completes the operation's future with its fallback (a load: done; a
    // scan or grant: false).
    void loadSaved(PromiseGuard<void> done);
    void runScan(PromiseGuard<bool> done);
    void finishScan(const PromiseGuard<bool>& done, const ScanPtr& previous, const ScanPtr& next);
    void saveMerged(const PromiseGuard<bool>& done, const ScanPtr& merged);
    void endScan(const PromiseGuard<bool>& done, bool result);

    void startComparison(const std::shared_ptr<Comparison>& run);
    void compareNext(const std::shared_ptr<Comparison>& run);
    void takeAnswers(const std::shared_ptr<Comparison>& run, std::size_t from,
                     const std::vector<ContentDigest>& answers);
    void publishComparisonProgress(const std::shared_ptr<Comparison>& run, bool force);
    void endRound(const std::shared_ptr<Comparison>& run);
    void finishComparison(const std::shared_ptr<Comparison>& run);
    void endComparison(const std::shared_ptr<Comparison>& run, const QString& message);

    Future<void> remove(const std::vector<std::string>& paths, DesktopLibraryRemovalOptions options, bool permanent);
    void removeNext(const std::shared_ptr<Removal>& run);
    void finishRemoval(const std::shared_ptr<Removal>& run);
    void restoreNext(const std::shared_ptr<Restore>& run);
    void finishRestore(const std::shared_ptr<Restore>& run);

    Ref ref_;
    std::shared_ptr<DesktopLibraryGateway> gateway_;
    std::shared_ptr<PermanentDesktopLibraryGateway> permanent_;
    std::function<QDateTime()> clock_;
    std::shared_ptr<DesktopOperationLock> lock_;
    DesktopOperationLease lease_;
    Subscription activityFeed_;
    Subscription lockChanges_;

    bool running_ = false;
    bool cancelRequested_ = false;
    bool loaded_ = false;
    bool pendingLoad_ = false;
    std::vector<UndoEntry> undoEntries_;  // in move order
    std::optional<std::string> session_;
    std::optional<Future<void>> inFlightLoad_;
    std::int64_t lastSession_ = 0;
};

extern const NotifierProvider<DesktopLibraryController> desktopLibraryControllerProvider;

}  // namespace bn
