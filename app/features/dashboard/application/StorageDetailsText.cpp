/*
 * Builds the storage details sheet's texts from three separate inputs: the storage snapshot, the
 * scan result and the media access. The storage rows and the reclaimable note share one helper, so
 * they agree on when reclaimable space exists. The access tests also serve callers outside the
 * sheet, such as the dashboard's access button.
 */
#include "app/features/dashboard/application/StorageDetailsText.h"

#include "app/core/utils/ByteFormat.h"

namespace bn {

namespace {

// Tests whether a value is present, not whether it is above zero, so a known 0 is still formatted
// as a size.
QString storageValue(std::optional<qint64> bytes) { return bytes ? formatStorageBytes(*bytes) : noSizeText(); }

// The allocatable space beyond the free space; none when either is unknown.
std::optional<qint64> reclaimable(const StorageSnapshot& snapshot)
{
    const auto allocatable = snapshot.allocatableBytes();
    const auto available = snapshot.availableBytes();
    if (!allocatable || !available)
        return std::nullopt;
    // Can be zero or negative when the allocatable space does not exceed the free space, so
    // callers must check the sign as well as the presence.
    return *allocatable - *available;
}

}  // namespace

std::vector<StorageDetailRow> storageDetailRows(const StorageSnapshot& snapshot)
{
    const auto capacity = snapshot.capacityBytes();
    const auto available = snapshot.availableBytes();
    // These three rows are present even when nothing is known. "Used" needs both figures, so one
    // missing value makes it unknown too.
    std::vector<StorageDetailRow> rows{
        {QStringLiteral("Total volume"), storageValue(capacity)},
        {QStringLiteral("Used"),
         storageValue(capacity && available ? std::optional(*capacity - *available) : std::nullopt)},
        {QStringLiteral("Free now"), storageValue(available)},
    };
    // For whole bytes, >= 1 here and > 0 in showsReclaimableNote are the same test, so the row and
    // the note appear together. Keep them in step.
    if (const auto extra = reclaimable(snapshot); extra && *extra >= 1)
        rows.push_back({QStringLiteral("Reclaimable by iOS"), formatStorageBytes(*extra)});
    return rows;
}

bool showsReclaimableNote(const StorageSnapshot& snapshot)
{
    const auto extra = reclaimable(snapshot);
    return extra && *extra > 0;
}

QString reclaimableNote()
{
    return QStringLiteral("iOS can reclaim some cached space when needed. This is separate from BrightNook cleanup.");
}

QString scanCoverageLine(const ScanResult* result)
{
    if (!result)
        return QStringLiteral("No saved scan");
    qint64 photos = 0, videos = 0, documents = 0;
    for (const MediaItem& item : result->items()) {
        // Documents are tested first, so an item counts once and a document never counts as a
        // photo or video. Items of no known kind are left out.
        if (item.isDocument)
            ++documents;
        else if (item.isImage())
            ++photos;
        else if (item.isVideo())
            ++videos;
    }
    QString line = QString::number(photos) + QStringLiteral(" photos \u00b7 ") + QString::number(videos)
                   + QStringLiteral(" videos");
    // Photos and videos are listed even at zero, documents only when there are some: 12 photos, 0
    // videos and no documents give "12 photos · 0 videos".
    if (documents > 0)
        line += QStringLiteral(" \u00b7 ") + QString::number(documents) + QStringLiteral(" documents");
    return line;
}

bool isFullAccess(const MediaAccess& access) { return access.images && access.videos; }

bool isPartialAccess(const MediaAccess& access)
{
    // The inequality is true when exactly one kind is allowed. A selected library with both kinds
    // allowed passes this test and isFullAccess, so the two are not opposites.
    return access.supported && (access.selected || access.images != access.videos);
}

std::optional<QString> accessHint(const MediaAccess& access)
{
    // Full access is ruled out first, so grantsAny() below only separates limited access from
    // none.
    if (isFullAccess(access))
        return std::nullopt;
    if (access.grantsAny())
        return QStringLiteral(
            "Only permitted items appear. Allow full photo and video access to include more of your "
            "library.");
    return QStringLiteral("Allow photo and video access to scan your library.");
}

}  // namespace bn
