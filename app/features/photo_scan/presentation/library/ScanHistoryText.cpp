/*
 * Builds the two text lines of a history entry from its recorded date, file count and optional
 * byte count.
 */
#include "app/features/photo_scan/presentation/library/ScanHistoryText.h"
#include "app/core/utils/CountText.h"

#include "app/core/utils/ByteFormat.h"

namespace bn {

QString scanSummaryTitle(const ScanSummary& summary, const QTimeZone& zone)
{
    // Converted once, so day and time describe the same moment: 23:30 UTC on 6 March reads as 7/3
    // and 00:30 in a zone one hour ahead.
    const QDateTime at = toQDateTime(summary.date).toTimeZone(zone);
    return at.toString(QStringLiteral("d/M/yyyy")) + QStringLiteral(" \u00b7 ") + at.toString(QStringLiteral("HH:mm"));
}

QString scanSummarySubtitle(const ScanSummary& summary)
{
    QString text =
        countText(summary.files, QStringLiteral("file"), QStringLiteral("files")) + QStringLiteral(" checked");
    if (summary.bytes)
        text += QStringLiteral(" \u00b7 ") + formatStorageBytes(*summary.bytes) + QStringLiteral(" scanned");
    return text;
}

}  // namespace bn
