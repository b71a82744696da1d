#pragma once
// The thumbnail of one media item as a button: an image icon while the host's
// thumbnail is loading or missing, the picture (cropped to fill, rounded
// corners) once decoded, and a broken-image icon when it cannot be decoded.
#include <QToolButton>

#include "app/core/state/ProviderContainer.h"
#include "app/services/media/MediaRecords.h"

namespace bn {

class PhotoThumb : public QToolButton {
    Q_OBJECT
public:
    PhotoThumb(ProviderContainer& container, const MediaItem& item, int side, QWidget* parent = nullptr);
    // The face crop of the people screen (JPEG bytes) in the same frame.
    PhotoThumb(const QByteArray& encoded, int side, QWidget* parent = nullptr);

private:
    void show(const QImage& image, bool hadBytes);

    int side_;
    bool picture_ = false;
    Subscription thumbnail_;
};

}  // namespace bn
