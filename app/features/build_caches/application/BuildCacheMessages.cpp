/*
 * Builds the sentences the controller puts in its status message, its removal title and the errors
 * on folder cards. The functions keep no state: some return one fixed sentence, the others choose
 * or assemble text from the counts, flags or Error they are given. The removal code passes in the
 * totals of a finished run or the Error of a single folder, and the scan code the outcome of a
 * walk. Texts that name the bin take its name from desktopBinName().
 */
#include "app/features/build_caches/application/BuildCacheMessages.h"

#include "app/core/platform/Platform.h"
#include "app/core/utils/CountText.h"
#include "protocol/ErrorCodes.h"

namespace bn::build_cache_text {

namespace {
// Only converts a UTF-8 literal to a QString; no translation is looked up, despite the name.
QString tr(const char* sentence) { return QString::fromUtf8(sentence); }
}  // namespace

QString needAccessAgain() { return tr("Some locations need access again. Open Folders to reconnect."); }
QString accessUnreadable() { return tr("Saved access could not be read. Try again."); }
QString scanAccessUnreadable() { return tr("Saved folder access could not be read. Try again."); }
QString skippedLocations()
{
    return tr("Some project locations could not be fully reviewed. Check access or add a smaller project location.");
}
QString scanStopped(bool previousResults)
{
    return previousResults ? tr("Scan stopped. Your previous results are still available.") : tr("Scan stopped.");
}
QString unnamedFoldersSkipped(const QString& shown, int count)
{
    if (count == 1)
        return QStringLiteral("Skipped \u201C%1\u201D: its name cannot be shown. Rename it to review it here.")
            .arg(shown);
    // The count goes in first and the folder name last, so a name that itself contains a marker
    // such as %1 is not filled in by a later arg().
    return QStringLiteral(
               "Skipped %1 folders whose names cannot be shown, such as \u201C%2\u201D. Rename them to "
               "review them here.")
        .arg(count)
        .arg(shown);
}
QString scanFailed() { return tr("Scan could not finish. Check Folders and try again."); }
QString notSaved() { return tr("Results are ready, but could not be saved for next time."); }
QString accessNotRemoved() { return tr("Access could not be removed."); }
QString hostBusy() { return tr("Another operation is running. Try again when it finishes."); }
QString couldNotRemove() { return tr("Could not remove this folder. Check access and try again."); }

QString grantFailed(const Error& error)
{
    // Errors of any other kind lose their own message here; only a host error's text can reach the
    // user.
    if (error.kind != ErrorKind::Host)
        return tr("Access could not be saved. Try again.");
    return error.message.isEmpty() ? tr("Access could not be saved.") : error.message;
}

QString removalFailed(const Error& error)
{
    if (error.kind != ErrorKind::Host)
        return couldNotRemove();
    // Known codes are tested before the host's message, so an access, denied or busy error gets
    // the fixed sentence even when the host sent its own.
    if (error.code == QLatin1String(protocol::error_code::access)
        || error.code == QLatin1String(protocol::error_code::denied))
        return tr("Permission denied. Check folder access.");
    if (error.code == QLatin1String(protocol::error_code::busy))
        return hostBusy();
    return error.message.isEmpty() ? couldNotRemove() : error.message;
}

QString removalStage(bool permanent)
{
    return permanent ? QStringLiteral("Deleting folders permanently")
                     : QStringLiteral("Moving folders to %1").arg(desktopBinName());
}

// Each optional sentence brings its own leading space. With 3 removed, 1 gone and 1 not removed,
// not stopped, the parts are "3 folders moved to" the bin, "1 no longer available; removed from
// the list." and "1 not removed. See the details below."
QString removalSummary(int removed, bool permanent, bool stopped, int gone, int notRemoved)
{
    QString message = QStringLiteral("%1 folders ").arg(localeNumber(removed));
    message += permanent ? QStringLiteral("permanently deleted") : QStringLiteral("moved to %1").arg(desktopBinName());
    message += QLatin1Char('.');
    if (stopped)
        message += QStringLiteral(" Cleanup stopped; remaining folders were kept.");
    if (gone >= 1)
        message += QStringLiteral(" %1 no longer available; removed from the list.").arg(gone);
    if (notRemoved > 0)
        message += QStringLiteral(" %1 not removed. See the details below.").arg(notRemoved);
    return message;
}

QString restoreSummary(int restored, bool someLeft, int emptied)
{
    QString message = QStringLiteral("%1 folders restored.").arg(localeNumber(restored));
    if (emptied > 0)
        message +=
            QStringLiteral(" %1 no longer in the %2, so %3 cannot be put back.")
                .arg(emptied == 1 ? QStringLiteral("1 folder is") : QStringLiteral("%1 folders are").arg(emptied))
                .arg(desktopBinName())
                .arg(emptied == 1 ? QStringLiteral("it") : QStringLiteral("they"));
    if (someLeft)
        message += QStringLiteral(" Some originals already exist or access changed.");
    return message;
}

}  // namespace bn::build_cache_text
