/*
 * Turns a ScanState into the words, the bar value and the visibility that the status panel uses.
 * The functions keep no state and depend only on their arguments; updatedLabel takes the current
 * time as one. scanPanelVisible builds on scanPanelMessage, so a change to what counts as a
 * message also changes when the card appears.
 */
#include "app/features/photo_scan/presentation/ScanStatusText.h"
#include "app/core/utils/CountText.h"

#include "app/features/photo_scan/application/LibraryAnalysis.h"
#include "app/features/photo_scan/application/ScanMessages.h"

namespace bn {

QString scanStatusTitle(const ScanState& state)
{
    switch (state.status) {
    case ScanStatus::Idle:
        // Idle also follows a failed settings call or a document pick; while
        // nothing is allowed the access was not updated.
        return state.access.grantsAny() ? QStringLiteral("Access updated") : QStringLiteral("Choose what to share");
    case ScanStatus::Checking:
        return QStringLiteral("Checking access\u2026");
    case ScanStatus::Scanning:
        if (state.stage == scan_text::readingFiles
            || state.stage == QLatin1String("Reading accessible photos and videos"))
            return QStringLiteral("Reading your library");
        if (state.stage == kComparingStage)
            return QStringLiteral("Checking duplicates");
        // Other stages are shown under their own name, so a new stage text reaches the user as it
        // is.
        return state.stage;
    case ScanStatus::Complete:
        return QStringLiteral("Scan complete");
    case ScanStatus::Denied:
        return QStringLiteral("Choose what to share");
    case ScanStatus::Cancelled:
        return QStringLiteral("Scan cancelled");
    case ScanStatus::Error:
        return QStringLiteral("We couldn\u2019t finish");
    case ScanStatus::Unsupported:
        return QStringLiteral("Requires Android 11+ or iOS 15+");
    case ScanStatus::Deleting:
        return QStringLiteral("Confirming deletion\u2026");
    }
    // Reached only by a value outside the cases above. With no default case, compilers can warn
    // when a new status is not handled.
    return {};
}

QString updatedLabel(const QDateTime& time, const QDateTime& now)
{
    const QDateTime local = time.toLocalTime();
    // Counts calendar days, not spans of 24 hours: 23:50 seen at 00:10 is one day and reads
    // "yesterday". A time on a later date gives a negative count and is written as day/month/year.
    const qint64 days = local.date().daysTo(now.toLocalTime().date());
    const QString day =
        days == 0 ? QStringLiteral("today")
        : days == 1
            ? QStringLiteral("yesterday")
            : QStringLiteral("%1/%2/%3").arg(local.date().day()).arg(local.date().month()).arg(local.date().year());
    return QStringLiteral("Updated %1 \u00b7 %2").arg(day, local.time().toString(QStringLiteral("HH:mm")));
}

QString scanCountLine(const ScanState& state)
{
    if (state.total)
        return QStringLiteral("%1 / %2 files").arg(state.processed).arg(*state.total);
    return countText(state.processed, QStringLiteral("file"), QStringLiteral("files"));
}

std::optional<QString> scanPanelMessage(const ScanState& state)
{
    if (state.message)
        return state.message;
    // While the controller is busy the old result may be about to be replaced, so its staleness is
    // not reported.
    if (state.result && state.result->stale() && !state.isBusy())
        return scan_text::staleResult;
    return std::nullopt;
}

bool scanPanelVisible(const ScanState& state, bool showSummary)
{
    const bool message = scanPanelMessage(state).has_value();
    if (state.status == ScanStatus::Idle && !message)
        return false;
    // A category page leaves a deletion's report to the page that deleted.
    if (!showSummary && state.status == ScanStatus::Complete && !message)
        return false;
    return true;
}

std::optional<double> scanProgressValue(const ScanState& state)
{
    // A total of 0 gives no value, which avoids dividing by zero. The clamp keeps a count that
    // overtakes its total, such as 12 of 10, at 1.0.
    if (state.total && *state.total >= 1)
        return std::clamp(double(state.processed) / double(*state.total), 0.0, 1.0);
    return std::nullopt;
}

}  // namespace bn
