#pragma once
// Decoding image bytes that came from outside the app (thumbnails,
// previews). The declared size is checked before any pixel is decoded, so a
// small file that claims a huge picture (a decompression bomb) gives no image.
#include <QByteArray>
#include <QImage>
#include <QSize>

namespace bn {

// The largest picture we agree to decode, in pixels (and per side).
inline constexpr qint64 kMaxUntrustedPixels = 40'000'000;
inline constexpr int kMaxUntrustedSide = 16'384;

// The first frame, scaled to `scaledTo` when given (the decoder reduces it,
// ignoring the proportions), or a null image when the bytes cannot be decoded
// within the limits.
QImage decodeUntrustedImage(const QByteArray& bytes, QSize scaledTo = {});

}  // namespace bn
