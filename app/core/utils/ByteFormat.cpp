#include "app/core/utils/ByteFormat.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace bn {
namespace {

// Rounds v * 10 to the nearest integer, halves away from zero, using the
// exact binary value of v. Here 1 <= v < 2^23 (at least one division happened,
// at most four), so v = mantissa / 2^shift with 30 <= shift <= 52, and
// mantissa * 10 < 2^57 fits in 64 bits: the arithmetic below is exact.
std::uint64_t roundedTenths(double v)
{
    int exponent = 0;
    const double fraction = std::frexp(v, &exponent);  // v = fraction * 2^exponent, fraction in [0.5, 1)
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));  // exact
    const int shift = 53 - exponent;
    const std::uint64_t tenTimes = mantissa * 10u;
    if (shift <= 0 || shift >= 60)
        return static_cast<std::uint64_t>(std::llround(v * 10));  // outside the range above; not reached
    const std::uint64_t whole = tenTimes >> shift;
    const std::uint64_t rest = tenTimes & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    return rest >= half ? whole + 1 : whole;
}

Result<QString> format(qint64 bytes, int base, const char* const units[5])
{
    if (bytes < 0)
        return Error::argument(QStringLiteral("Must be nonnegative"), QStringLiteral("bytes"));
    double v = static_cast<double>(bytes);
    int unit = 0;
    while (v >= base && unit < 4) {
        v /= base;
        ++unit;
    }
    const QString name = QString::fromLatin1(units[unit]);
    if (unit == 0)
        return QString::number(bytes) + u' ' + name;  // QString::number ignores the locale
    const std::uint64_t tenths = roundedTenths(v);
    return QString::number(tenths / 10) + u'.' + QString::number(tenths % 10) + u' ' + name;
}

const char* const kBinaryUnits[5] = {"B", "KiB", "MiB", "GiB", "TiB"};
const char* const kDecimalUnits[5] = {"B", "KB", "MB", "GB", "TB"};

QString orDash(const Result<QString>& text) { return text ? text.value() : noSizeText(); }

}  // namespace

Result<QString> tryFormatBytes(qint64 bytes) { return format(bytes, 1024, kBinaryUnits); }
Result<QString> tryFormatStorageBytes(qint64 bytes) { return format(bytes, 1000, kDecimalUnits); }
QString formatBytes(qint64 bytes) { return orDash(tryFormatBytes(bytes)); }
QString formatStorageBytes(qint64 bytes) { return orDash(tryFormatStorageBytes(bytes)); }

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return a > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

}  // namespace bn
