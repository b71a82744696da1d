#pragma once
// The folder scan document handed to the host with "saveScan", and the reading
// of the stored document that comes back inside the "load" reply.
#include <QDateTime>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/core/utils/Result.h"
#include "app/features/build_caches/domain/GeneratedFolder.h"
#include "engine/Value.h"

namespace bn {

// {"version": 1, "scannedAt": ms since 1970 (UTC), "folders": [folder item maps]}.
engine::Value folderScanDocument(const std::vector<GeneratedFolder>& folders, const QDateTime& scannedAt);

struct StoredFolderScan {
    std::vector<GeneratedFolder> folders;  // stored order
    std::optional<QDateTime> scannedAt;    // local date and time
};

// Reads the "scan" value of a "load" reply. Absent (nullptr) or null gives no
// folders and no time. Otherwise it must be a map whose "folders" is a list of
// folder item maps and whose "scannedAt" is an integer; one unreadable item
// fails the whole read ("version" is not read on this side).
Result<StoredFolderScan> readStoredFolderScan(const engine::Value* scan);

}  // namespace bn
