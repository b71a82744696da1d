/*
 * Holds the fixed user-facing sentences as shared constants and builds those that need a system
 * name, a count or file names. The controller copies them into the message or stage of a published
 * state, so each must read as complete text on its own, except pickSuffix, which is appended to
 * another sentence.
 */
#pragma once
// The sentences the photo scan controller publishes.
#include <QString>
#include <QStringList>

#include "app/core/platform/Platform.h"

namespace bn::scan_text {

// For failures before the library read begins, such as a failed access or document request; once
// runScan has taken over, scanFailed is used instead.
inline const QString startFailed =
    QStringLiteral("The scan could not finish. Check access and try again. No files were deleted.");
inline const QString notGranted =
    QStringLiteral("Photo and video access was not granted. Allow access, or choose local documents in Settings.");
// Goes with a state that has no result. checkAccessChanged, in contrast, accompanies a deletion
// whose pruned result stays on screen.
inline const QString accessChanged =
    QStringLiteral("Your photo access or selection changed. Scan again to review the files you now allow.");
inline const QString scanCancelled = QStringLiteral("Scan cancelled. No files were deleted.");
inline const QString scanFailed =
    QStringLiteral("The scan could not finish. Access or files may have changed. Try scanning again.");
// Kept in persistError_ after a failed save and shown beside a result that is still valid in
// memory.
inline const QString saveFailed = QStringLiteral("Results are ready. Saving failed; refresh may be needed next time.");
inline const QString accessUpdated = QStringLiteral("Access updated. Scan to refresh your results.");
inline const QString pickFailed = QStringLiteral("Local files could not be selected. Try another location.");
// The leading space is needed, because this is joined directly to the sentence the gateway
// returned for the pick.
inline const QString pickSuffix = QStringLiteral(" Scan to include these files.");
inline const QString checkAccessChanged = QStringLiteral("Photo access changed. Scan to refresh.");
inline const QString checkCancelled = QStringLiteral("Check cancelled. Your library is ready.");
inline const QString checkFailed = QStringLiteral("This check couldn\u2019t finish. Try again.");
inline const QString preparingCheck = QStringLiteral("Preparing check");
inline const QString readingFiles = QStringLiteral("Reading accessible files");
inline const QString deletionFailed =
    QStringLiteral("Deletion could not be verified. Scan again to check current files.");
inline const QString refreshingLibrary = QStringLiteral("Refreshing library");
inline const QString staleResult =
    QStringLiteral("This list may be out of date: some deleted files may be gone. Scan again to check.");

inline QString accessUpdateFailed(const QString& system)
{
    return QStringLiteral("Access could not be updated. You can change it in %1 Settings.").arg(system);
}
inline QString settingsFailed(const QString& system)
{
    return QStringLiteral("%1 settings could not be opened.").arg(system);
}
inline QString skippedItems(qint64 count)
{
    // Only exactly one takes the singular. Zero would read "0 items", so completeScan asks for
    // this sentence only when something was skipped.
    if (count == 1)
        return QStringLiteral("1 item was unavailable locally, inaccessible, or changed and was skipped.");
    return QStringLiteral("%1 items were unavailable locally, inaccessible, or changed and were skipped.").arg(count);
}
// The files a deletion could not remove because they had already left the phone.
inline QString vanishedItems(const QStringList& names)
{
    if (names.size() == 1)
        return QStringLiteral("%1 was no longer on the phone and has left the list.").arg(names.front());
    // At most three names are written out. For a, b, c, d and e the list becomes "a, b, c and 2
    // more", while the count in front still says 5.
    constexpr qsizetype kNamed = 3;
    QString named = names.mid(0, kNamed).join(QStringLiteral(", "));
    if (names.size() > kNamed)
        named += QStringLiteral(" and %1 more").arg(names.size() - kNamed);
    // The count is filled in first and the names last, so a file name that contains "%1" or "%2"
    // is not mistaken for a placeholder.
    return QStringLiteral("%1 files were no longer on the phone and have left the list: %2.")
        .arg(names.size())
        .arg(named);
}
inline QString checkSkipped(qint64 count)
{
    // Zero takes the plural form and reads "0 items".
    return count == 1 ? QStringLiteral("1 item unavailable for this check.")
                      : QStringLiteral("%1 items unavailable for this check.").arg(count);
}

}  // namespace bn::scan_text
