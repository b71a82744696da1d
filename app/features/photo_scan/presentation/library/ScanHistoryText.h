#pragma once
// How a recorded scan reads in the scan history.
#include <QString>
#include <QTimeZone>

#include "app/services/LocalData.h"

namespace bn {

// "7/3/2026 · 09:05": the date in `zone` (local time by default), day, month
// and year without leading zeros, hours and minutes with two digits.
QString scanSummaryTitle(const ScanSummary& summary, const QTimeZone& zone = QTimeZone::systemTimeZone());
// "120 files checked", then " · 1.2 GiB scanned" when the bytes are known.
QString scanSummarySubtitle(const ScanSummary& summary);

}  // namespace bn
