/*
 * Works out the storage card's texts from a storage snapshot and an optional scan result. Each
 * figure is checked for being known before it is formatted, and an unknown one gets a fixed
 * wording or the noSizeText() placeholder. Nothing is stored between calls, so the caller passes
 * the protected items and the current time each time.
 */
#include "app/features/dashboard/application/StorageCardText.h"

#include <cmath>

#include "app/core/utils/ByteFormat.h"

namespace bn {

StorageCardText storageCardText(const StorageSnapshot& snapshot)
{
    StorageCardText text;
    text.label = snapshot.label();
    const auto capacity = snapshot.capacityBytes();
    const auto available = snapshot.availableBytes();
    text.measured = capacity && available;
    if (text.measured) {
        // With a capacity of 100 GB and 25 GB available, this formats 75 GB; both optionals are
        // known to hold values here.
        text.used = formatStorageBytes(*capacity - *available);
        text.usedOf = QStringLiteral("used of ") + formatStorageBytes(*capacity);
    } else {
        text.used = QStringLiteral("Not measured");
        text.usedOf = QStringLiteral("Device storage unavailable");
    }
    // The ring depends on usedFraction() alone. It keeps the exact fraction while the texts are
    // rounded: 0.746 draws as 0.746 but reads "75%".
    if (const auto fraction = snapshot.usedFraction()) {
        text.ringValue = *fraction;
        const long percent = std::lround(*fraction * 100);  // halves away from zero
        text.percent = QString::number(percent) + u'%';
        text.ringDescription = QString::number(percent) + QStringLiteral(" percent used");
    } else {
        text.percent = noSizeText();
        text.ringDescription = QStringLiteral("Device storage has not been measured");
    }
    text.available = (available ? formatStorageBytes(*available) : noSizeText()) + QStringLiteral(" available");
    return text;
}

QString scannedMediaText(const ScanResult* result)
{
    // A known byte total wins over the count. Without one, three photos and a document read "3
    // items", because documents are left out.
    if (!result)
        return noSizeText();
    if (const auto bytes = result->knownMediaBytes())
        return formatStorageBytes(*bytes);
    qint64 count = 0;
    for (const MediaItem& item : result->items())
        if (!item.isDocument)
            ++count;
    return QString::number(count) + (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

QString toReviewText(const ScanResult* result, const QSet<QString>& protectedUris, qint64 nowSecs)
{
    if (!result)
        return QStringLiteral("Not scanned");
    // Until the sizes are checked the placeholder is shown, and reviewBytes is not asked.
    if (!result->sizesChecked())
        return noSizeText();
    return formatStorageBytes(result->reviewBytes(protectedUris, nowSecs));
}

}  // namespace bn
