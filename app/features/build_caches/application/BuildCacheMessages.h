#pragma once
// The sentences the build-cache controller shows as its status message and
// on folder cards.
#include <QString>

#include "app/core/utils/Result.h"

namespace bn::build_cache_text {

QString needAccessAgain();       // a grant became unavailable
QString accessUnreadable();      // the grants and stored scan could not be read
QString scanAccessUnreadable();  // the scan could not read the grants
QString skippedLocations();      // the walk could not review every folder
QString scanStopped(bool previousResults);
// Folders left out because their path is not valid UTF-8; `shown` is the
// first one with each broken byte sequence as U+FFFD.
QString unnamedFoldersSkipped(const QString& shown, int count);
QString scanFailed();
QString notSaved();          // the scan could not be stored for next time
QString accessNotRemoved();  // forgetting a grant failed
QString hostBusy();
QString couldNotRemove();

// A failed grant: the host's own sentence when it sent one.
QString grantFailed(const Error& error);
// One folder the host did not remove, by its error code.
QString removalFailed(const Error& error);

// The title of a running removal.
QString removalStage(bool permanent);
// After a removal run: `gone` folders had vanished, `notRemoved` failed otherwise.
QString removalSummary(int removed, bool permanent, bool stopped, int gone, int notRemoved);
// After Undo; `someLeft` when moves remain that could not be undone.
// `emptied`: folders that can no longer be put back because the Trash was emptied.
QString restoreSummary(int restored, bool someLeft, int emptied = 0);

}  // namespace bn::build_cache_text
