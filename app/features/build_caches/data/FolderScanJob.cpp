/*
 * Moves a folder scan onto a pool thread and brings its results back to the UI thread. start()
 * copies what the scan needs into a task, whose callbacks count entries and gather skipped and
 * recent paths. From there, post carries throttled snapshots and finally the outcome to the UI
 * thread. The cancel flag links both sides while the scan runs: cancel() and the destructor set
 * it, and the scan polls it.
 */
#include "app/features/build_caches/data/FolderScanJob.h"

#include <QPointer>
#include <QRunnable>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <unordered_set>

#include "base/MainThread.h"

namespace bn {

// Owned jointly by the job and its task, so the task can still read the flag after the job is
// destroyed.
struct FolderScanJob::Shared {
    std::atomic<bool> cancelled{false};
};

FolderScanJob::FolderScanJob(std::shared_ptr<const FolderScanner> scanner, std::vector<FolderGrant> locations,
                             QObject* parent)
    : QObject(parent),
      shared_(std::make_shared<Shared>()),
      scanner_(std::move(scanner)),
      locations_(std::move(locations))
{}

FolderScanJob::~FolderScanJob() { shared_->cancelled = true; }

void FolderScanJob::cancel() { shared_->cancelled = true; }

void FolderScanJob::start(ProgressCallback onProgress, FinishedCallback onFinished, QThreadPool* pool)
{
    // One job makes one scan: started_ is not reset, so a second call does nothing, even after the
    // first scan has ended.
    if (started_)
        return;
    started_ = true;
    running_ = true;
    QPointer<FolderScanJob> self(this);
    auto shared = shared_;
    auto scanner = scanner_;
    auto locations = locations_;
    // Runs on the UI thread (the job lives there), and only while the job exists.
    auto post = [self](std::function<void()> fn) {
        postToMain([self, fn = std::move(fn)] {
            if (self)
                fn();
        });
    };

    auto task = [shared, scanner, locations, onProgress, onFinished, post, self]() {
        using Clock = std::chrono::steady_clock;
        FolderScanOutcome outcome;
        FolderScanProgress progress;
        progress.stage = kStage;
        std::unordered_set<std::string> skippedSeen;
        // Set one interval back, so the first path reported is posted at once.
        auto lastPost = Clock::now() - std::chrono::milliseconds(kProgressIntervalMs);

        // The callbacks change outcome and progress without a lock, which relies on the scanner
        // calling them one at a time.
        FolderScanCallbacks callbacks;
        callbacks.isCancelled = [&shared] { return shared->cancelled.load(std::memory_order_relaxed); };
        callbacks.onSkipped = [&](const std::string& path) {
            if (skippedSeen.insert(path).second)
                outcome.skipped.push_back(path);
        };
        callbacks.onWalked = [&](const std::string&) { ++outcome.startFoldersWalked; };
        callbacks.onProgress = [&](std::string_view path) {
            ++progress.checked;
            const auto now = Clock::now();
            if (now - lastPost < std::chrono::milliseconds(kProgressIntervalMs))
                return;
            lastPost = now;
            auto& paths = progress.recentPaths;
            // Moves the path to the front without repeating it: from a, b, c the path c gives c,
            // a, b, while a new path d gives d, a, b.
            paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
            paths.insert(paths.begin(), std::string(path));
            if (paths.size() > 3)
                paths.resize(3);
            if (onProgress)
                post([onProgress, snapshot = progress] { onProgress(snapshot); });
        };

        try {
            outcome.folders = scanner->scanLocations(locations, callbacks);
            outcome.status = FolderScanOutcome::Status::Completed;
        } catch (const FolderScanCancelled&) {
            outcome.status = FolderScanOutcome::Status::Cancelled;
        } catch (const std::exception& e) {
            outcome.status = FolderScanOutcome::Status::Failed;
            outcome.error = e.what();
        } catch (...) {
            outcome.status = FolderScanOutcome::Status::Failed;
            outcome.error = "Unknown failure";
        }
        // A cancel that comes after the scan's last check still counts, and the folders it had
        // found are then dropped.
        if (outcome.status == FolderScanOutcome::Status::Completed && shared->cancelled)
            outcome.status = FolderScanOutcome::Status::Cancelled;
        if (outcome.status != FolderScanOutcome::Status::Completed)
            outcome.folders.clear();
        outcome.checked = progress.checked;
        post([self, onFinished, outcome = std::move(outcome)] {
            // Cleared before the callback, so onFinished already sees running() as false.
            self->running_ = false;
            if (onFinished)
                onFinished(outcome);
        });
    };
    (pool ? pool : QThreadPool::globalInstance())->start(std::move(task));
}

}  // namespace bn
