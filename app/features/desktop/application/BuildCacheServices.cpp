/*
 * Runs folder walks and disk presence checks away from the caller and hands both out, with a
 * clock, through providers. A walk is a FolderScanJob wrapped in a JobHandle, so whoever owns the
 * handle owns the job. A presence check tests its full list in one pool task, then delivers the
 * set of missing paths in a single postToMain call.
 */
#include "app/features/desktop/application/BuildCacheServices.h"

#include <QThreadPool>
#include <cerrno>
#include <sys/stat.h>

#include "base/MainThread.h"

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

std::unique_ptr<FolderScanHandle> JobFolderScanRunner::start(std::vector<DesktopLocation> locations,
                                                             FolderScanJob::ProgressCallback onProgress,
                                                             FolderScanJob::FinishedCallback onFinished)
{
    auto job = std::make_unique<FolderScanJob>(scanner_, std::move(locations));
    job->start(std::move(onProgress), std::move(onFinished));
    return std::make_unique<JobHandle>(std::move(job));
}

bool FileSystemPathPresence::missing(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0)
        return false;
    // ENOTDIR means a parent is no longer a folder: /a/b/c is missing once /a/b is a plain file.
    // Other errors, such as EACCES, prove nothing about the path, so it counts as present.
    return errno == ENOENT || errno == ENOTDIR;
}

void FileSystemPathPresence::findMissing(std::vector<std::string> paths,
                                         std::function<void(std::set<std::string>)> done)
{
    if (paths.empty()) {
        postToMain([done = std::move(done)] { done({}); });
        return;
    }
    // The task captures no this, so it does not depend on the FileSystemPathPresence outliving it.
    QThreadPool::globalInstance()->start([paths = std::move(paths), done = std::move(done)]() mutable {
        std::set<std::string> gone;
        for (const auto& path : paths) {
            if (missing(path))
                gone.insert(path);
        }
        postToMain([done = std::move(done), gone = std::move(gone)]() mutable { done(std::move(gone)); });
    });
}

const Provider<std::shared_ptr<FolderScanRunner>> folderScanRunnerProvider{
    "folderScanRunner", [](Ref& ref) {
        return std::shared_ptr<FolderScanRunner>(std::make_shared<JobFolderScanRunner>(ref.read(folderScannerProvider)));
    }};

const Provider<std::shared_ptr<PathPresence>> pathPresenceProvider{
    "pathPresence", [](Ref&) { return std::shared_ptr<PathPresence>(std::make_shared<FileSystemPathPresence>()); }};

// Yields a function, not a time, so each call reads the clock afresh.
const Provider<std::function<QDateTime()>> buildCacheClockProvider{
    "buildCacheClock", [](Ref&) { return std::function<QDateTime()>([] { return QDateTime::currentDateTime(); }); }};

}  // namespace bn
