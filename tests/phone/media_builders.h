/*
 * Builds media items with fixed, deletable defaults, so a test states just the fields it is about
 * and changes others through a callback.
 */
#pragma once
// Small builders of media items for the pure tests of the photo categories.
#include "app/services/media/MediaRecords.h"

namespace bntest {

inline bn::MediaItem photoItem(const QString& uri, qint64 size = 1000, qint64 date = 100)
{
    bn::MediaItem item;
    item.uri = uri;
    // Takes what follows the last slash; a uri without one, such as "m:3", becomes the name whole.
    item.name = uri.section(u'/', -1);
    item.mime = QStringLiteral("image/jpeg");
    item.size = size;
    item.date = date;
    item.width = 40;
    item.height = 30;
    item.canDelete = true;
    item.revision = QStringLiteral("r1");
    return item;
}

inline bn::MediaItem videoItem(const QString& uri, qint64 size = 1000)
{
    bn::MediaItem item = photoItem(uri, size);
    item.mime = QStringLiteral("video/mp4");
    return item;
}

// The item is taken by value, so the caller's original stays unchanged.
inline bn::MediaItem with(bn::MediaItem item, const std::function<void(bn::MediaItem&)>& change)
{
    change(item);
    return item;
}

}  // namespace bntest
