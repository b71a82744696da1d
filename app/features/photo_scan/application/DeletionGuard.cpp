/*
 * Judges a selection as a whole, refusing all of it when one uri breaks a rule, while
 * selectedItems applies none of these rules and silently leaves out uris the result doesn't hold.
 */
#include "app/features/photo_scan/application/DeletionGuard.h"

#include <QSet>

namespace bn {

bool isDeletableSelection(const ScanState& scan, const LocalData& local, const QStringList& uris)
{
    if (scan.isBusy() || !scan.result || !local.loaded || uris.isEmpty() || uris.size() > kMaxDeletion)
        return false;
    const QSet<QString> wanted(uris.begin(), uris.end());
    if (wanted.size() != uris.size())
        return false;  // a repeated uri: the caller's set is not a set
    for (const QString& uri : uris)
        if (local.protectedIds.contains(uri))
            return false;
    // Counting finds unknown and undeletable uris in one pass: if one of three is missing from the
    // result, the count is 2 and the selection is refused.
    qsizetype deletable = 0;
    for (const MediaItem& item : scan.result->items())
        if (item.canDelete && wanted.contains(item.uri))
            ++deletable;
    return deletable == uris.size();
}

MediaItems selectedItems(const ScanResult& result, const QStringList& uris)
{
    const QSet<QString> wanted(uris.begin(), uris.end());
    MediaItems items;
    for (const MediaItem& item : result.items())
        if (wanted.contains(item.uri))
            items.push_back(item);
    return items;
}

}  // namespace bn
