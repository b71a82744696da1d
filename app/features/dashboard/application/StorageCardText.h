#pragma once
// What the phone dashboard's storage card says: the used space, the ring and
// the two metrics, as texts worked out from the storage snapshot and the scan.
#include <QSet>
#include <QString>

#include "app/features/photo_scan/domain/ScanResult.h"
#include "app/services/StorageSnapshot.h"

namespace bn {

struct StorageCardText {
    QString label;            // the snapshot's label
    bool measured = false;    // capacity and available both known
    QString used;             // capacity - available, or "Not measured"
    QString usedOf;           // "used of <capacity>", or "Device storage unavailable"
    double ringValue = 0;     // the used fraction, 0 when none
    QString percent;          // "75%", or "—"
    QString ringDescription;  // for assistive technology
    QString available;        // "<available> available", "— available" when unknown
};

StorageCardText storageCardText(const StorageSnapshot& snapshot);

// "Scanned media": "—" without a result, the known media bytes, else the
// count of library items ("1 item", "3 items").
QString scannedMediaText(const ScanResult* result);
// "To review": "Not scanned" without a result; the review bytes once the
// sizes are checked, else "—".
QString toReviewText(const ScanResult* result, const QSet<QString>& protectedUris, qint64 nowSecs);

}  // namespace bn
