#pragma once
// Runs FolderScanner::scanLocations on a thread-pool thread and reports back on
// the UI thread, where the job must live: throttled progress while it runs,
// then one outcome. Destroying the job or calling cancel() stops the
// walk at its next check; nothing is delivered after the job is gone.
#include <QObject>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/features/build_caches/data/FolderScanner.h"
#include "app/features/build_caches/domain/FolderScanReport.h"

namespace bn {

class FolderScanJob : public QObject {
    Q_OBJECT
public:
    using ProgressCallback = std::function<void(const FolderScanProgress&)>;
    using FinishedCallback = std::function<void(const FolderScanOutcome&)>;

    static constexpr const char* kStage = "Scanning build caches";
    static constexpr int kProgressIntervalMs = 160;

    FolderScanJob(std::shared_ptr<const FolderScanner> scanner, std::vector<FolderGrant> locations,
                  QObject* parent = nullptr);
    ~FolderScanJob() override;

    // Starts the scan once; callbacks run on the UI thread. `pool`
    // defaults to the global pool.
    void start(ProgressCallback onProgress, FinishedCallback onFinished, QThreadPool* pool = nullptr);
    // Asks the walk to stop; the outcome then reports Cancelled. Thread-safe.
    void cancel();
    bool running() const { return running_; }

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<const FolderScanner> scanner_;
    std::vector<FolderGrant> locations_;
    bool started_ = false;
    bool running_ = false;
};

}  // namespace bn
