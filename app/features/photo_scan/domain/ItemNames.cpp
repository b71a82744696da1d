/*
 * Cuts folders out of item paths and finds repeated names in one pass with two sets.
 */
#include "app/features/photo_scan/domain/ItemNames.h"

namespace bn {

QString itemFolder(const MediaItem& item)
{
    const qsizetype slash = item.path.lastIndexOf(u'/');
    // A slash at index 0 gives no folder either, so "/a.jpg" yields an empty string.
    return slash > 0 ? item.path.left(slash) : QString();
}

QSet<QString> repeatedNames(const MediaItems& items)
{
    QSet<QString> seen;
    QSet<QString> repeated;
    for (const MediaItem& item : items)
        (seen.contains(item.name) ? repeated : seen).insert(item.name);
    return repeated;
}

}  // namespace bn
