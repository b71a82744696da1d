/*
 * Supplies the scanner's defaults, the path of the running program and the number of measuring
 * threads, and passes single measurements on to measureFolder with this scanner's entry limit.
 */
#include "app/features/build_caches/data/FolderScanner.h"

#include <algorithm>
#include <thread>

#include "app/features/build_caches/data/PosixFolder.h"
#include "app/features/build_caches/data/ProjectMarkers.h"
#include "base/Fd.h"
#include "base/NoFollow.h"
#include "base/Paths.h"
#include "base/ResolvedPath.h"
#include "base/Utf8.h"

namespace bn {

FolderScanner::FolderScanner() : FolderScanner(currentExecutablePath()) {}

FolderScanner::FolderScanner(std::string runningExecutable, FolderScanLimits limits)
    : executable_(std::move(runningExecutable)),
      limits_(limits)
{}

int FolderScanLimits::defaultThreads()
{
    const unsigned cores = std::thread::hardware_concurrency();
    // Half the cores, between 1 and 6: 8 cores give 4 threads and 16 give 6. An unknown core count
    // is reported as 0 and gives 1.
    return int(std::clamp(cores / 2, 1u, 6u));
}

std::string FolderScanner::currentExecutablePath()
{
    return fs::resolvedPath("/proc/self/exe").value_or(std::string());
}

GeneratedFolder FolderScanner::measure(const std::string& root, const std::string& path, const std::string& project,
                                       const std::string& kind, const FolderCheck& check,
                                       const FolderActivity& activity) const
{
    return measureFolder(root, path, project, kind, check, activity, limits_.entriesPerFolder);
}

}  // namespace bn
