/*
 * Checks paths on a pool thread, so a slow disk does not hold up the caller, and hands the missing
 * ones back through postToMain.
 */
#include "app/features/build_caches/data/FileSystemPathPresence.h"

#include <sys/stat.h>
#include <QThreadPool>
#include <cerrno>

#include "base/MainThread.h"

namespace bn {

bool FileSystemPathPresence::missing(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0)
        return false;
    // ENOTDIR means that a parent is no longer a folder, as for /a/b once /a is a file. Other
    // errors, such as EACCES, prove nothing and count as present.
    return errno == ENOENT || errno == ENOTDIR;
}

void FileSystemPathPresence::findMissing(std::vector<std::string> paths,
                                         std::function<void(std::set<std::string>)> done)
{
    if (paths.empty()) {
        postToMain([done = std::move(done)] { done({}); });
        return;
    }
    QThreadPool::globalInstance()->start([paths = std::move(paths), done = std::move(done)]() mutable {
        std::set<std::string> gone;
        for (const auto& path : paths) {
            if (missing(path))
                gone.insert(path);
        }
        postToMain([done = std::move(done), gone = std::move(gone)]() mutable { done(std::move(gone)); });
    });
}

}  // namespace bn
