#pragma once
// The visual fingerprint of a photo, taken from a 9 x 8 reduction of the
// host's thumbnail: a 64-bit difference hash, the mean of each colour
// channel, the contrast and the aspect ratio.
#include <QByteArray>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>

#include "app/core/utils/Result.h"
#include "app/services/media/MediaRecords.h"

namespace bn {

struct VisualFingerprint {
    std::array<quint8, 8> rows{};  // one byte per row: bit k set when pixel k is brighter than pixel k+1
    double meanRed = 0;
    double meanGreen = 0;
    double meanBlue = 0;
    double contrast = 0;  // population standard deviation of the 72 lumas
    double aspect = 1;

    static constexpr int kPixelBytes = 9 * 8 * 4;
    // 288 bytes of RGBA, row after row; any other count is an argument error.
    static Result<VisualFingerprint> fromPixels(const QByteArray& rgba, double aspect);
    // Reduces untrusted image bytes to 9 x 8 in the decoder; none when they
    // cannot be decoded within the limits or give another size.
    static std::optional<VisualFingerprint> decode(const QByteArray& encoded, const MediaItem& item);

    std::uint64_t hash() const;
    bool resembles(const VisualFingerprint& other) const;

    bool operator==(const VisualFingerprint&) const = default;
};

inline constexpr double kMinimumContrast = 12;
inline constexpr int kMaxHashDistance = 5;

inline int hammingDistance(std::uint64_t a, std::uint64_t b) { return std::popcount(a ^ b); }
inline int hammingDistance(const VisualFingerprint& a, const VisualFingerprint& b)
{
    return hammingDistance(a.hash(), b.hash());
}

}  // namespace bn
