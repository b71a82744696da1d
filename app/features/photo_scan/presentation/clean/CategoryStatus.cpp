/*
 * Makes the one-line status of a category from a scan result, the protected ids and a given time.
 * The early returns go from no result to a check not yet run, so a count appears only once the
 * data behind it exists. It uses only its arguments, which lets a caller run it on another thread.
 */
#include "app/features/photo_scan/presentation/clean/CategoryStatus.h"

#include <algorithm>

#include "app/core/utils/ByteFormat.h"
#include "app/features/photo_duplicates/domain/ExactDuplicates.h"

namespace bn {

QString categoryStatusLine(const ScanResult* result, CleanupCategory category, const IdSet& protectedIds,
                           qint64 nowSecs)
{
    if (!result)
        return QStringLiteral("Scan to review");
    if (category == CleanupCategory::Duplicates && !result->duplicatesChecked())
        return QStringLiteral("Check exact copies");
    if (category == CleanupCategory::Similar && !result->similarChecked())
        return QStringLiteral("Find visual matches");
    if (category == CleanupCategory::LargeFiles && !result->sizesChecked())
        return QStringLiteral("Measure sizes");
    MediaItems items = result->categoryItems(category, nowSecs);
    if (category == CleanupCategory::Duplicates) {
        // What the row offers to free: the copies beyond the one kept of each group.
        const QStringList& ids = protectedIds.items();
        const QSet<QString> extras = suggestedDuplicateSelection(result->duplicates(), {ids.begin(), ids.end()});
        // Leaves only the suggested extras: a group of three copies with nothing protected counts
        // as 2.
        std::erase_if(items, [&](const MediaItem& item) { return !extras.contains(item.uri); });
    }
    qint64 count = 0;
    qint64 bytes = 0;
    for (const MediaItem& item : items) {
        if (protectedIds.contains(item.uri))
            continue;
        ++count;
        bytes = saturatingAdd(bytes, item.size);
    }
    // Looks at protected items too, so one of them with an unknown size also leaves the sum out.
    const bool unknownSize = std::any_of(items.begin(), items.end(), [](const MediaItem& i) { return !i.sizeKnown; });
    const QString counted = QString::number(count) + (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
    if (unknownSize)
        return counted;
    return counted + QStringLiteral(" \u00b7 ") + formatStorageBytes(bytes);
}

}  // namespace bn
