#pragma once
// What a folder walk reports: throttled progress while it runs, then one outcome.
#include <cstdint>
#include <string>
#include <vector>

#include "app/features/build_caches/domain/GeneratedFolder.h"

namespace bn {

struct FolderScanProgress {
    std::string stage;                     // "Scanning build caches"
    std::vector<std::string> recentPaths;  // newest first, at most 3
    std::int64_t checked = 0;              // folders and entries visited so far
};

struct FolderScanOutcome {
    enum class Status { Completed, Cancelled, Failed };
    Status status = Status::Completed;
    std::vector<GeneratedFolder> folders;  // largest first (Completed only)
    std::vector<std::string> skipped;      // paths reported as skipped, first report order, no repeats
    std::int64_t checked = 0;
    // Start folders whose walk finished. 0 with a non-empty `skipped` means
    // nothing could be walked (keep the previous list then).
    int startFoldersWalked = 0;
    std::string error;  // Failed only: diagnostic text, not for the user
};

}  // namespace bn
