/*
 * Turns one scanned item into the data of a card row: a key, an icon, a picture key, a title and
 * the text lines under it. mediaCardRow() takes facts from the item and the caller's choices from
 * MediaRowLook, and uses the two smaller functions for the icon and the first line.
 */
#include "app/features/cleanup/presentation/MediaRows.h"

#include <QDateTime>

#include "app/core/utils/ByteFormat.h"
#include "app/services/media/MediaThumbnailLoader.h"

namespace bn {

QString mediaItemIcon(const MediaItem& item)
{
    if (item.isVideo())
        return QStringLiteral("videocam_outlined");
    if (item.isDocument)
        return QStringLiteral("description_outlined");
    return QStringLiteral("image_outlined");
}

QString mediaSizeAndDate(const MediaItem& item)
{
    QString line = item.sizeKnown ? formatStorageBytes(item.size) : QStringLiteral("\u2014");
    // The date is in seconds since 1970, and zero or less counts as no date. A value of 86400 in
    // UTC gives "2/1/1970".
    if (item.date >= 1)
        line += QStringLiteral(" \u00b7 ")
                + QDateTime::fromSecsSinceEpoch(item.date).toLocalTime().date().toString(QStringLiteral("d/M/yyyy"));
    return line;
}

CardRow mediaCardRow(const MediaItem& item, const MediaRowLook& look)
{
    CardRow row;
    row.key = QStringLiteral("item:") + item.uri;
    row.icon = mediaItemIcon(item);
    row.picture = mediaPictureKey(item);
    row.title = item.name;
    row.lines << mediaSizeAndDate(item);
    // An item without a folder gets no line, even when the folder was asked for, so no blank line
    // appears.
    if (const QString folder = itemFolder(item); look.folder && !folder.isEmpty())
        row.lines << folder;
    if (!item.canDelete)
        row.lines << QStringLiteral("Read-only");
    if (look.isProtected)
        row.lines << QStringLiteral("Protected");
    row.checked = look.checked;
    row.checkable = look.checkable;
    row.accessibleName = QStringLiteral("Select %1 for deletion").arg(item.name);
    // Only a row with a picture key gets a preview name to announce.
    if (!row.picture.isEmpty())
        row.pictureName = QStringLiteral("Preview %1").arg(item.name);
    return row;
}

}  // namespace bn
