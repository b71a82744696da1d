#pragma once
// What the cleanup impact card and its totals sheet say about the local
// data's cleanup totals.
#include <QString>
#include <QStringList>

#include "app/services/LocalData.h"

namespace bn {

struct CleanupImpactText {
    QString total;                     // the bytes, or "Unavailable" when the data was not loaded
    QString caption;                   // "<n> items removed with BrightNook", "No completed cleanups yet", ...
    bool recentlyDeletedNote = false;  // "Recently Deleted may still use storage"
    bool saveFailed = false;           // "Total updated for this session. Saving failed." with "Retry saving"
};

CleanupImpactText cleanupImpactText(const LocalData& data);
// The sheet's paragraphs, in order.
QStringList cleanupTotalsParagraphs(const CleanupProgress& totals);

}  // namespace bn
