#pragma once
// What the storage details sheet says: the storage rows, the scan coverage
// and the access hint.
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "app/features/photo_scan/domain/ScanResult.h"
#include "app/services/StorageSnapshot.h"
#include "app/services/media/MediaRecords.h"

namespace bn {

struct StorageDetailRow {
    QString title;
    QString value;  // "—" when unknown
    bool operator==(const StorageDetailRow&) const = default;
};

// "Total volume", "Used", "Free now", and "Reclaimable by iOS" when the
// system can reclaim at least one byte beyond the free space.
std::vector<StorageDetailRow> storageDetailRows(const StorageSnapshot& snapshot);
// Whether the note on space the system can reclaim is shown.
bool showsReclaimableNote(const StorageSnapshot& snapshot);
QString reclaimableNote();

// "No saved scan", or "<p> photos · <v> videos" and " · <d> documents" when there are documents.
QString scanCoverageLine(const ScanResult* result);

// Photos and videos both allowed.
bool isFullAccess(const MediaAccess& access);
// A supported library with a limited selection, or exactly one of photos and videos.
bool isPartialAccess(const MediaAccess& access);
// The hint under the coverage when access is not full; none with full access.
std::optional<QString> accessHint(const MediaAccess& access);

}  // namespace bn
