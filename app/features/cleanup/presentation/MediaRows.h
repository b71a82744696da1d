#pragma once
// One scanned item as a card row of the photo screens: its thumbnail (or the
// icon of its kind), its name, "size · date", its folder when asked for,
// "Read-only" and "Protected". The row's tick is announced as
// "Select <name> for deletion" and its thumbnail as "Preview <name>".
//
//   rows.push_back(mediaCardRow(item, {.folder = true, .checked = on, .checkable = mayTick}));
#include "app/core/widgets/CardRowModel.h"
#include "app/features/photo_scan/domain/ItemNames.h"
#include "app/services/media/MediaRecords.h"

namespace bn {

struct MediaRowLook {
    bool folder = false;  // show the item's folder (near copies look alike without it)
    bool isProtected = false;
    bool checked = false;
    bool checkable = false;
};

CardRow mediaCardRow(const MediaItem& item, const MediaRowLook& look);
// The icon of an item without a picture: video, picked document or photo.
QString mediaItemIcon(const MediaItem& item);
// "1.2 MiB · 4/3/2025": the size when known, else "—", and the local date when there is one.
QString mediaSizeAndDate(const MediaItem& item);

}  // namespace bn
