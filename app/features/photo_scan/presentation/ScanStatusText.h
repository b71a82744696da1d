#pragma once
// The words of the scan status panel: its title per status, the updated
// label, the count line and when the panel shows at all.
#include <QDateTime>
#include <QString>
#include <optional>

#include "app/features/photo_scan/domain/ScanState.h"

namespace bn {

QString scanStatusTitle(const ScanState& state);
// "Updated today · 09:05", "Updated yesterday · 09:05" or "Updated 4/3/2025 · 14:30",
// in local time; yesterday is the calendar day before `now`'s.
QString updatedLabel(const QDateTime& time, const QDateTime& now);
// "12 files" or "3 / 10 files".
QString scanCountLine(const ScanState& state);
// The state's message, else the stale result's warning.
std::optional<QString> scanPanelMessage(const ScanState& state);
// On a category page (no summary) a completed state shows only a message:
// a deletion's report is the snackbar of the page that deleted.
bool scanPanelVisible(const ScanState& state, bool showSummary);
// The bar's value in 0..1, or none while it runs without one.
std::optional<double> scanProgressValue(const ScanState& state);

}  // namespace bn
