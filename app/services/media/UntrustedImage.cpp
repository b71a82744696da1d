/*
 * Runs QImageReader over an in-memory buffer; each failed check leaves with a null image.
 */
#include "app/services/media/UntrustedImage.h"

#include <QBuffer>
#include <QImageReader>

namespace bn {

QImage decodeUntrustedImage(const QByteArray& bytes, QSize scaledTo)
{
    if (bytes.isEmpty())
        return {};
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    // Stored orientation is not applied, so `scaledTo` refers to the pixels as stored.
    reader.setAutoTransform(false);
    const QSize declared = reader.size();
    // Both limits count: 8000 x 5000 is exactly 40,000,000 and passes, 16384 x 16384 fails on the
    // total.
    if (!declared.isValid() || declared.isEmpty() || declared.width() > kMaxUntrustedSide
        || declared.height() > kMaxUntrustedSide || qint64(declared.width()) * declared.height() > kMaxUntrustedPixels)
        return {};
    if (scaledTo.isValid())
        reader.setScaledSize(scaledTo);
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

}  // namespace bn
