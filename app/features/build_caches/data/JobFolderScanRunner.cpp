#include "app/features/build_caches/data/JobFolderScanRunner.h"

#include "app/features/build_caches/data/FolderScanJob.h"

namespace bn {

namespace {

class JobHandle : public FolderScanHandle {
public:
    explicit JobHandle(std::unique_ptr<FolderScanJob> job) : job_(std::move(job)) {}
    // Deleting the job stops the walk; its queued deliveries then find it
    // gone and are dropped. Safe inside the job's own callbacks: they touch
    // nothing of the job after calling out.
    ~JobHandle() override = default;
    void cancel() override { job_->cancel(); }

private:
    std::unique_ptr<FolderScanJob> job_;
};

}  // namespace

std::unique_ptr<FolderScanHandle> JobFolderScanRunner::start(std::vector<FolderGrant> locations,
                                                             ProgressCallback onProgress, FinishedCallback onFinished)
{
    auto job = std::make_unique<FolderScanJob>(scanner_, std::move(locations));
    job->start(std::move(onProgress), std::move(onFinished));
    return std::make_unique<JobHandle>(std::move(job));
}

}  // namespace bn
