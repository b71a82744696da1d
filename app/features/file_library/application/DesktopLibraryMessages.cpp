/*
 * Builds the stage names and result sentences that the library controller publishes in its state.
 * Fixed texts are plain returns; the others choose their wording by error kind, removal mode or
 * counts. The two summaries open with what was done and then append sentences that bring their own
 * leading space, so the order of the checks is the order the user reads.
 */
#include "app/features/file_library/application/DesktopLibraryMessages.h"

#include "app/core/platform/Platform.h"
#include "app/core/utils/CountText.h"

namespace bn::library_text {

QString readingStage() { return QStringLiteral("Reading saved files"); }
QString scanningStage() { return QStringLiteral("Scanning files & applications"); }
QString savingScanStage() { return QStringLiteral("Saving scan results"); }
QString accessStage() { return QStringLiteral("Waiting for access"); }
QString comparingStage() { return QStringLiteral("Comparing file contents"); }
QString savingComparisonStage() { return QStringLiteral("Saving comparison results"); }
QString removalStage(bool permanent)
{
    return permanent ? QStringLiteral("Deleting selections permanently")
                     : QStringLiteral("Moving selections to %1").arg(desktopBinName());
}
QString restoringStage() { return QStringLiteral("Restoring files"); }

QString loadFailed() { return QStringLiteral("Saved files could not be read. Try a new scan."); }
QString scanStopped() { return QStringLiteral("Scan stopped. Previous results are still available."); }
QString scanFailed() { return QStringLiteral("Scan could not finish. Check access and try again."); }
QString savingFailed() { return QStringLiteral("Results are ready, but saving failed."); }
QString accessNotSaved() { return QStringLiteral("Access could not be saved."); }
QString grantFailed(const Error& error)
{
    // A host message is shown as it came, but only if it has text; other errors, and a host error
    // without a message, get the general sentence.
    if (error.kind == ErrorKind::Host && !error.message.isEmpty())
        return error.message;
    return accessNotSaved();
}

QString compareFailures(qint64 failed) { return QStringLiteral("%1 files could not be compared.").arg(failed); }
QString comparisonStopped() { return QStringLiteral("Comparison stopped. Previous results are still available."); }
QString comparisonFailed() { return QStringLiteral("Comparison could not finish."); }
QString comparisonNotStarted()
{
    return QStringLiteral("Comparison could not finish. Previous results are still available.");
}

// The number is written into the text while remove() tests kMaxCleanupItems, so a change to that
// limit needs a change here.
QString tooManyItems() { return QStringLiteral("Select up to 1,000 items per cleanup."); }
QString compareAgainFirst() { return QStringLiteral("Compare these files again before removing duplicates."); }
QString keepOneInGroup() { return QStringLiteral("Keep at least one file in each duplicate group."); }

QString removalFailed(const Error& error)
{
    // Unlike in grantFailed(), a host error without text has its own fallback; the sentence
    // further down is for errors of other kinds.
    if (error.kind == ErrorKind::Host)
        return error.message.isEmpty() ? QStringLiteral("Could not move this item. Try %1.").arg(desktopFileManager())
                                       : error.message;
    return QStringLiteral("Item changed or access is unavailable. Try %1 or refresh the scan.")
        .arg(desktopFileManager());
}

QString removalSummary(int removed, bool permanent, bool stopped, int failed, bool saveFailed)
{
    QString text;
    // Both counts zero, as when stopped before the first item, takes the else branch and reads "0
    // moved to" or "0 permanently deleted".
    if (removed == 0 && failed > 0)
        // Nothing was removed at all: no "removed completely" to speak of.
        text = permanent ? QStringLiteral("Nothing was deleted.")
                         : QStringLiteral("Nothing was moved to %1.").arg(desktopBinName());
    else
        text = QStringLiteral("%1 %2.")
                   .arg(localeNumber(removed))
                   .arg(permanent ? QStringLiteral("permanently deleted")
                                  : QStringLiteral("moved to %1").arg(desktopBinName()));
    // finishRemoval() also passes true here when the host answered busy, not just after a cancel.
    if (stopped)
        text += QStringLiteral(" Cleanup stopped; remaining items were kept.");
    // Repeats the test that chose the opening, so the two sentences agree: 0 removed and 3 failed
    // gives "Nothing was deleted. 3 items were kept; ...", while 5 and 2 gives "5 permanently
    // deleted. 2 could not be removed completely."
    if (removed == 0 && failed > 0)
        text += failed == 1 ? QStringLiteral(" 1 item was kept; see Items kept for why.")
                            : QStringLiteral(" %1 items were kept; see Items kept for why.").arg(localeNumber(failed));
    else if (failed > 0)
        text += QStringLiteral(" %1 could not be removed completely.").arg(localeNumber(failed));
    if (saveFailed)
        text += QStringLiteral(" Saving results failed.");
    return text;
}

QString removalNotStarted() { return QStringLiteral("The operation could not start. Nothing else was removed."); }

QString restoreSummary(int restored, bool compareAgain, bool someLeft, int emptied, bool saveFailed)
{
    QString text = QStringLiteral("%1 restored.").arg(localeNumber(restored));
    if (compareAgain)
        text += QStringLiteral(" Compare again to include restored files.");
    // Each arg() fills the lowest marker left, so the calls must stay in the order count, bin
    // name, pronoun. One emptied item reads "1 item is ... so it cannot", three read "3 items are
    // ... so they cannot".
    if (emptied > 0)
        text += QStringLiteral(" %1 no longer in the %2, so %3 cannot be put back.")
                    .arg(emptied == 1 ? QStringLiteral("1 item is")
                                      : QStringLiteral("%1 items are").arg(localeNumber(emptied)))
                    .arg(desktopBinName())
                    .arg(emptied == 1 ? QStringLiteral("it") : QStringLiteral("they"));
    // Items counted in `emptied` are not meant here: restoreNext() drops their undo entries, and
    // finishRestore() sets this from the entries still held for the scope.
    if (someLeft)
        text += QStringLiteral(" Some originals already exist or access changed.");
    if (saveFailed)
        text += QStringLiteral(" Saving results failed.");
    return text;
}

QString restoreNotStarted() { return QStringLiteral("Restore could not start."); }

}  // namespace bn::library_text
