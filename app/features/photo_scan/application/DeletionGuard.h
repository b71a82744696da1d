#pragma once
// The one rule for which photo selections may be deleted: the scan is free,
// there is a result, the local data was loaded, the selection is not empty,
// holds at most kMaxDeletion uris, none of them protected, and each names an
// item of the result that can be deleted. The deletion itself checks it again
// whatever the screens enabled.
#include <QStringList>

#include "app/features/photo_scan/domain/ScanState.h"
#include "app/services/LocalData.h"

namespace bn {

// Ticks and marks are capped at this too.
inline constexpr qsizetype kMaxDeletion = 500;

bool isDeletableSelection(const ScanState& scan, const LocalData& local, const QStringList& uris);

// The result's items named by `uris`, in result order.
MediaItems selectedItems(const ScanResult& result, const QStringList& uris);

}  // namespace bn
