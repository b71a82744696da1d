#pragma once
// The status line of a review category's row on the clean screen.
#include <QString>

#include "app/features/photo_scan/domain/ScanResult.h"
#include "app/services/LocalData.h"

namespace bn {

// "Scan to review" without a result; the check still to run ("Check exact
// copies", "Find visual matches", "Measure sizes"); else the count of the
// category's unprotected items, with their summed size ("6 items · 12.4 MiB")
// unless any of the category's items has an unknown size.
QString categoryStatusLine(const ScanResult* result, CleanupCategory category, const IdSet& protectedIds,
                           qint64 nowSecs);

}  // namespace bn
