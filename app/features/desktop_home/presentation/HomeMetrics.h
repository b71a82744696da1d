#pragma once
// The four key numbers of the desktop overview, in order: "Files scanned",
// "Applications", "Cleaned up" and "Last scan".
//
//   HomeLibrarySummary library;                       // no library scan yet
//   auto metrics = homeMetrics(library, *localData);  // "—", "—", totals, "Not scanned"
#include <QDateTime>
#include <optional>
#include <vector>

#include "app/features/desktop_home/presentation/StorageMetricGrid.h"
#include "app/features/file_library/application/DesktopLibraryState.h"
#include "app/services/LocalData.h"

namespace bn {

// What the overview shows of the desktop library scan. Empty (the default)
// means no scan exists; `busy` disables "Scan computer" while the library
// controller works.
struct HomeLibrarySummary {
    bool busy = false;
    bool reading = false;                // the saved scan is still being read: nothing is known of it yet
    std::optional<qint64> files;         // entries that are not applications
    std::optional<qint64> applications;  // application entries
    std::optional<QDateTime> scannedAt;  // when the scan was made

    bool operator==(const HomeLibrarySummary&) const = default;
};

// The summary of the library controller's state.
HomeLibrarySummary homeLibrarySummary(const DesktopLibraryState& library);

// "Unavailable" unless the local data is loaded; else the bytes moved to the
// Trash plus the bytes removed permanently (the sum clamps instead of overflowing).
QString cleanedUpText(const LocalData& data);

// The scan time in the short month-and-day form ("May 1"), local time.
QString shortScanDate(const QDateTime& when);

std::vector<StorageMetric> homeMetrics(const HomeLibrarySummary& library, const LocalData& data);

}  // namespace bn
