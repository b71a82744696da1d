#pragma once
// What a host's deletion answer means for the uris that were asked for. The
// host may report failed, unverified, unrequested or repeated uris; only a
// uri that was asked for, reported removed and neither failed nor unverified
// counts as confirmed (totals, reports). Every requested uri reported removed
// leaves the result, confirmed or not, so the result never lists a file that
// may be gone.
#include <QSet>
#include <QString>
#include <QStringList>

#include "app/services/media/MediaRecords.h"

namespace bn {

struct DeletionTally {
    // The answer restricted to the requested uris, each once, in the host's
    // order: removed = the confirmed uris; failed; unverified (not also failed).
    DeletionOutcome confirmed;
    // Requested uris the host reports removed (whatever else it says of them).
    QSet<QString> gone;
};

DeletionTally tallyDeletion(const DeletionOutcome& answer, const QStringList& requested);

}  // namespace bn
