/*
 * Reduces a picture to a small fingerprint and compares two of them. Decoding shrinks the image to
 * 9 by 8 pixels, from which come a 64-bit brightness pattern, the mean colour, the contrast and
 * the aspect ratio. Two prints resemble each other only if all of these agree within fixed limits.
 */
#include "app/features/photo_similar/domain/VisualFingerprint.h"

#include <QImage>
#include <cmath>

#include "app/services/media/UntrustedImage.h"

namespace bn {

Result<VisualFingerprint> VisualFingerprint::fromPixels(const QByteArray& rgba, double aspect)
{
    if (rgba.size() != kPixelBytes)
        return Error::argument(QStringLiteral("Expected 9\u00d78 RGBA pixels"), QStringLiteral("pixels"));
    std::array<double, 72> luma{};
    double red = 0, green = 0, blue = 0, sum = 0;
    for (int i = 0; i < 72; ++i) {
        // The cast matters where char is signed: a byte of 200 would otherwise read as -56.
        const double r = quint8(rgba[i * 4]), g = quint8(rgba[i * 4 + 1]), b = quint8(rgba[i * 4 + 2]);
        luma[std::size_t(i)] = 0.299 * r + 0.587 * g + 0.114 * b;
        sum += luma[std::size_t(i)];
        red += r;
        green += g;
        blue += b;
    }
    const double mean = sum / 72;
    double squares = 0;
    for (double l : luma)
        squares += (l - mean) * (l - mean);
    VisualFingerprint print;
    for (int row = 0; row < 8; ++row) {
        quint8 bits = 0;
        // Nine pixels give eight neighbour comparisons. Bit k is set when pixel k is strictly
        // brighter than the one to its right, so a flat row gives 0 and a row falling steadily to
        // the right gives 255.
        for (int k = 0; k < 8; ++k)
            if (luma[std::size_t(row * 9 + k)] > luma[std::size_t(row * 9 + k + 1)])
                bits |= quint8(1u << k);
        print.rows[std::size_t(row)] = bits;
    }
    print.meanRed = red / 72;
    print.meanGreen = green / 72;
    print.meanBlue = blue / 72;
    // The standard deviation of the brightness; a uniform picture has 0.
    print.contrast = std::sqrt(squares / 72);
    print.aspect = aspect;
    return print;
}

std::optional<VisualFingerprint> VisualFingerprint::decode(const QByteArray& encoded, const MediaItem& item)
{
    const QImage reduced = decodeUntrustedImage(encoded, QSize(9, 8));
    if (reduced.isNull() || reduced.size() != QSize(9, 8))
        return std::nullopt;
    // This format fixes the byte order as red, green, blue, alpha on every platform, as fromPixels
    // reads it.
    const QImage rgba = reduced.convertToFormat(QImage::Format_RGBA8888);
    QByteArray pixels;
    pixels.reserve(kPixelBytes);
    // Copied row by row because scan lines may be padded beyond their 36 bytes of pixels.
    for (int y = 0; y < 8; ++y)
        pixels.append(reinterpret_cast<const char*>(rgba.constScanLine(y)), 9 * 4);
    // An unknown size counts as square, which also keeps the ratio positive for the logarithm in
    // resembles().
    const double aspect = item.width >= 1 && item.height >= 1 ? double(item.width) / double(item.height) : 1.0;
    auto print = fromPixels(pixels, aspect);
    return print ? std::optional(print.value()) : std::nullopt;
}

std::uint64_t VisualFingerprint::hash() const
{
    std::uint64_t value = 0;
    // Row 0 fills the lowest byte, row 7 the highest.
    for (int i = 0; i < 8; ++i)
        value |= std::uint64_t(rows[std::size_t(i)]) << (8 * i);
    return value;
}

bool VisualFingerprint::resembles(const VisualFingerprint& other) const
{
    // The logarithm makes the ratio test symmetric and allows about 8 percent: 4:3 against 3:2
    // gives 0.118 and fails, as does landscape against portrait.
    return contrast >= kMinimumContrast && other.contrast >= kMinimumContrast
           && std::abs(std::log(aspect / other.aspect)) <= 0.08 && std::abs(meanRed - other.meanRed) <= 28
           && std::abs(meanGreen - other.meanGreen) <= 28 && std::abs(meanBlue - other.meanBlue) <= 28
           && hammingDistance(*this, other) <= kMaxHashDistance;
}

}  // namespace bn
