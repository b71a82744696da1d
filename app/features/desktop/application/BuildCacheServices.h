#pragma once
// The services behind the Build caches page, as providers that tests replace:
// the folder walk, the file presence check and the clock. The gateway and the
// scanner come from DesktopProviders.h.
//
//   ProviderContainer container({desktopGatewayProvider.overrideWithValue(fakeGateway),
//                                folderScanRunnerProvider.overrideWithValue(fakeRunner)});
#include <QDateTime>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/core/state/ProviderContainer.h"
#include "app/features/desktop/data/FolderScanJob.h"
#include "app/features/desktop/data/DesktopProviders.h"
#include "app/features/desktop/data/FolderScanner.h"
#include "app/features/desktop/domain/DesktopGateway.h"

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
    virtual ~FolderScanRunner() = default;
    virtual std::unique_ptr<FolderScanHandle> start(std::vector<DesktopLocation> locations,
                                                    FolderScanJob::ProgressCallback onProgress,
                                                    FolderScanJob::FinishedCallback onFinished) = 0;
};

// Runs FolderScanJob with one scanner.
class JobFolderScanRunner : public FolderScanRunner {
public:
    explicit JobFolderScanRunner(std::shared_ptr<const FolderScanner> scanner) : scanner_(std::move(scanner)) {}
    std::unique_ptr<FolderScanHandle> start(std::vector<DesktopLocation> locations,
                                            FolderScanJob::ProgressCallback onProgress,
                                            FolderScanJob::FinishedCallback onFinished) override;

private:
    std::shared_ptr<const FolderScanner> scanner_;
};

// Which of a list of paths no longer exist (nothing there, links not
// followed). A failing check counts as present. `done` runs once on the UI thread.
class PathPresence {
public:
    virtual ~PathPresence() = default;
    virtual void findMissing(std::vector<std::string> paths, std::function<void(std::set<std::string>)> done) = 0;
};

// lstat on a thread-pool thread.
class FileSystemPathPresence : public PathPresence {
public:
    void findMissing(std::vector<std::string> paths, std::function<void(std::set<std::string>)> done) override;
    // The synchronous check (exposed for tests).
    static bool missing(const std::string& path);
};

extern const Provider<std::shared_ptr<FolderScanRunner>> folderScanRunnerProvider;
extern const Provider<std::shared_ptr<PathPresence>> pathPresenceProvider;
// The current local date and time (tests pin it).
extern const Provider<std::function<QDateTime()>> buildCacheClockProvider;

}  // namespace bn
