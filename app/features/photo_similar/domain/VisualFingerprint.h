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

// Without the popcnt instruction in the target (the x86-64 baseline), the
// compiler turns std::popcount into a library call; the bit-slicing count
// stays inline and is several times faster there.
inline int hammingDistance(std::uint64_t a, std::uint64_t b)
{
#if defined(__x86_64__) && !defined(__POPCNT__)
    std::uint64_t x = a ^ b;
    x -= (x >> 1) & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return int((x * 0x0101010101010101u) >> 56);
#else
    return std::popcount(a ^ b);
#endif
}
inline int hammingDistance(const VisualFingerprint& a, const VisualFingerprint& b)
{
    return hammingDistance(a.hash(), b.hash());
}

}  // namespace bn
