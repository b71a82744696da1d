// Byte formatters: unit choice before rounding, exact half-away rounding,
// the negative-count error and independence from the user's locale.
#include <gtest/gtest.h>
#include <QLocale>
#include <clocale>
#include <limits>

#include "app/core/utils/ByteFormat.h"

namespace bn {
namespace {

struct Case {
    qint64 bytes;
    const char* binary;   // formatBytes
    const char* decimal;  // formatStorageBytes
};

const Case kCases[] = {
    {0, "0 B", "0 B"},
    {999, "999 B", "999 B"},
    {1000, "1000 B", "1.0 KB"},
    {1023, "1023 B", "1.0 KB"},
    {1024, "1.0 KiB", "1.0 KB"},
    {1250, "1.2 KiB", "1.3 KB"},        // 1.25 exactly: half rounds away from zero
    {1280, "1.3 KiB", "1.3 KB"},        // 1.25 KiB exactly
    {1150, "1.1 KiB", "1.1 KB"},        // 1.15 as a double lies just below 1.15
    {1075, "1.0 KiB", "1.1 KB"},        // 1.0498046875 KiB; 1.075 as a double lies above
    {1048575, "1024.0 KiB", "1.0 MB"},  // no carry into MiB after rounding
    {999999, "976.6 KiB", "1000.0 KB"},
    {1500000, "1.4 MiB", "1.5 MB"},
    {2 * 1024LL * 1024 * 1024 * 1024 * 1024, "2048.0 TiB", "2251.8 TB"},
    {std::numeric_limits<qint64>::max(), "8388608.0 TiB", "9223372.0 TB"},
};

TEST(ByteFormatTest, TableOfSizes)
{
    for (const Case& c : kCases) {
        EXPECT_EQ(formatBytes(c.bytes), QString::fromUtf8(c.binary)) << c.bytes;
        EXPECT_EQ(formatStorageBytes(c.bytes), QString::fromUtf8(c.decimal)) << c.bytes;
    }
}

TEST(ByteFormatTest, NegativeCountIsAnArgumentErrorAndADashOnScreen)
{
    for (auto format : {tryFormatBytes, tryFormatStorageBytes}) {
        const auto result = format(-1);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, ErrorKind::Argument);
        EXPECT_EQ(result.error().name, QStringLiteral("bytes"));
        EXPECT_EQ(result.error().message, QStringLiteral("Must be nonnegative"));
    }
    EXPECT_EQ(formatBytes(std::numeric_limits<qint64>::min()), QString(QChar(0x2014)));
    EXPECT_EQ(formatStorageBytes(-5), QString(QChar(0x2014)));
}

TEST(ByteFormatTest, GermanLocaleDoesNotChangeTheText)
{
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const QLocale previousDefault;
    // The C locale may be missing on a minimal system; the Qt default is always set.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    EXPECT_EQ(formatBytes(1280), QStringLiteral("1.3 KiB"));
    EXPECT_EQ(formatStorageBytes(1234567890), QStringLiteral("1.2 GB"));
    EXPECT_EQ(formatBytes(1000), QStringLiteral("1000 B"));  // no group separator

    QLocale::setDefault(previousDefault);
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(ByteFormatTest, SaturatingAddClampsInsteadOfWrapping)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    EXPECT_EQ(saturatingAdd(max, 1), max);
    EXPECT_EQ(saturatingAdd(max - 1, 1), max);
    EXPECT_EQ(saturatingAdd(std::numeric_limits<qint64>::min(), -1), std::numeric_limits<qint64>::min());
    EXPECT_EQ(saturatingAdd(2, 3), 5);
}

}  // namespace
}  // namespace bn
