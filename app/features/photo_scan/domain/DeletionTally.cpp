/*
 * Sorts a host's deletion answer into lists that share no uri by filtering failed first, then
 * unverified, then removed, each against the sets built before it, so the steps cannot be
 * reordered.
 */
#include "app/features/photo_scan/domain/DeletionTally.h"

namespace bn {

namespace {

// The uris of `list` that were requested and are not in `except`, each once.
QStringList restricted(const QStringList& list, const QSet<QString>& requested, const QSet<QString>& except = {})
{
    QStringList out;
    QSet<QString> seen;
    for (const QString& uri : list)
        if (requested.contains(uri) && !except.contains(uri) && !seen.contains(uri)) {
            seen.insert(uri);
            out << uri;
        }
    return out;
}

}  // namespace

DeletionTally tallyDeletion(const DeletionOutcome& answer, const QStringList& requested)
{
    const QSet<QString> asked(requested.begin(), requested.end());
    DeletionTally tally;
    tally.confirmed.cancelled = answer.cancelled;
    tally.confirmed.failed = restricted(answer.failed, asked);
    const QSet<QString> failed(tally.confirmed.failed.begin(), tally.confirmed.failed.end());
    tally.confirmed.unverified = restricted(answer.unverified, asked, failed);
    QSet<QString> doubtful = failed;
    doubtful.unite(QSet<QString>(tally.confirmed.unverified.begin(), tally.confirmed.unverified.end()));
    tally.confirmed.removed = restricted(answer.removed, asked, doubtful);
    // Filtered again without the doubtful set. For requested a and b, removed [a, b, b, c] and
    // failed [a], confirmed.removed is [b] while gone holds a and b.
    const QStringList gone = restricted(answer.removed, asked);
    tally.gone = QSet<QString>(gone.begin(), gone.end());
    return tally;
}

}  // namespace bn
