#pragma once
// The road from a list's picture keys to the media thumbnails: a key names an
// item's uri and revision, and the loader hands back the item's decoded
// thumbnail from mediaThumbnailProvider. It listens to the provider only until
// the image has arrived, so the provider lets it go and the list's own
// bounded cache keeps the small copy it draws (see CardPictures).
//
//   auto* pictures = new CardPictures(64, mediaThumbnailLoader(container), this);
//   row.picture = mediaPictureKey(item);
#include <QImage>
#include <QString>
#include <functional>

#include "app/core/state/Future.h"
#include "app/core/state/ProviderContainer.h"
#include "app/services/media/MediaRecords.h"

namespace bn {

// The picture key of an item; empty for a picked document, which has no thumbnail.
QString mediaPictureKey(const MediaItem& item);

// Loads the thumbnail a key names: a null image when the host has none or it
// cannot be decoded, an error when the host failed. The container must
// outlive the loader's callers.
std::function<Future<QImage>(const QString& key)> mediaThumbnailLoader(ProviderContainer& container);

}  // namespace bn
