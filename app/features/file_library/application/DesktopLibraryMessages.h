#pragma once
// The stages and sentences of the desktop library controller.
#include <QString>

#include "app/core/utils/Result.h"

namespace bn::library_text {

// Stages of the running operation.
QString readingStage();   // load
QString scanningStage();  // the walk
QString savingScanStage();
QString accessStage();  // waiting for the folder panel
QString comparingStage();
QString savingComparisonStage();
QString removalStage(bool permanent);
QString restoringStage();

QString loadFailed();
QString scanStopped();
QString scanFailed();
QString savingFailed();  // results are shown but not stored
QString accessNotSaved();
QString grantFailed(const Error& error);

QString compareFailures(qint64 failed);
QString comparisonStopped();
QString comparisonFailed();      // ended early without a stop request
QString comparisonNotStarted();  // another error, before or while comparing

QString tooManyItems();
QString compareAgainFirst();
QString keepOneInGroup();
// The reason a removal kept an item.
QString removalFailed(const Error& error);
QString removalSummary(int removed, bool permanent, bool stopped, int failed, bool saveFailed);
QString removalNotStarted();

// `emptied`: items that can no longer be put back because the Trash was emptied.
QString restoreSummary(int restored, bool compareAgain, bool someLeft, int emptied, bool saveFailed);
QString restoreNotStarted();

}  // namespace bn::library_text
