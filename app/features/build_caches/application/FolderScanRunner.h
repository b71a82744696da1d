#pragma once
// The folder walk as the build-cache controller needs it: started with the
// grants, reporting on the UI thread, stopped by its handle.
#include <functional>
#include <memory>
#include <vector>

#include "app/features/build_caches/domain/FolderScanReport.h"
#include "app/features/desktop_shared/domain/FolderGrant.h"

namespace bn {

// A running folder walk; destroying it stops the walk and drops its callbacks.
class FolderScanHandle {
public:
    virtual ~FolderScanHandle() = default;
    // Asks the walk to stop; it then finishes as Cancelled.
    virtual void cancel() = 0;
};

// Starts folder walks off the UI thread. Callbacks run on the UI thread:
// throttled progress while the walk runs, then exactly one outcome (unless
// the handle was destroyed first).
class FolderScanRunner {
public:
    using ProgressCallback = std::function<void(const FolderScanProgress&)>;
    using FinishedCallback = std::function<void(const FolderScanOutcome&)>;

    virtual ~FolderScanRunner() = default;
    virtual std::unique_ptr<FolderScanHandle> start(std::vector<FolderGrant> locations, ProgressCallback onProgress,
                                                    FinishedCallback onFinished) = 0;
};

}  // namespace bn
