// The texts of the scan history and the photo preview's details line.
#include <gtest/gtest.h>

#include "app/features/photo_scan/presentation/library/PhotoPreview.h"
#include "app/features/photo_scan/presentation/library/ScanHistoryText.h"

namespace bn {
namespace {

// The title prints day before month and follows the zone it is given, not the one the date was
// built in.
TEST(ScanHistoryText, LocalDateWithoutLeadingZerosAndTwoDigitTime)
{
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    ScanSummary summary;
    // Berlin is at UTC+1 on this date, so 09:05 there is stored as 08:05 UTC. New York, at UTC-5,
    // reads the same moment as 03:05.
    summary.date = toUtcTime(QDateTime(QDate(2026, 3, 7), QTime(9, 5), berlin));
    summary.files = 120;
    EXPECT_EQ(scanSummaryTitle(summary, berlin), QStringLiteral("7/3/2026 \u00b7 09:05"));
    // The same moment, read in another zone.
    EXPECT_EQ(scanSummaryTitle(summary, QTimeZone("America/New_York")), QStringLiteral("7/3/2026 \u00b7 03:05"));
    summary.date = toUtcTime(QDateTime(QDate(2026, 11, 30), QTime(23, 59), berlin));
    EXPECT_EQ(scanSummaryTitle(summary, berlin), QStringLiteral("30/11/2026 \u00b7 23:59"));

    // No byte count has been set yet, so the subtitle stops after the files.
    EXPECT_EQ(scanSummarySubtitle(summary), QStringLiteral("120 files checked"));
    // 1536 bytes are 1.536 thousand, shown with one decimal as 1.5 KB.
    summary.bytes = 1536;
    EXPECT_EQ(scanSummarySubtitle(summary), QStringLiteral("120 files checked \u00b7 1.5 KB scanned"));
}

TEST(PhotoDetails, SizeOrPhotoThenDimensionsWhenKnown)
{
    struct Case {
        const char* name;
        qint64 size;
        bool sizeKnown;
        qint64 width, height;
        const char* expected;
    };
    // Dimensions need both sides: a height of 3024 with width 0 adds nothing. An unknown size
    // gives the word "Photo", not "0 KB".
    const Case cases[] = {
        {"size and dimensions", 2048, true, 4032, 3024, "2.0 KB \u00b7 4032 \u00d7 3024"},
        {"no width", 2048, true, 0, 3024, "2.0 KB"},
        {"unknown size", 0, false, 10, 20, "Photo \u00b7 10 \u00d7 20"},
        {"nothing known", 0, false, 0, 0, "Photo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediaItem item;
        item.size = c.size;
        item.sizeKnown = c.sizeKnown;
        item.width = c.width;
        item.height = c.height;
        EXPECT_EQ(photoDetailsLine(item), QString::fromUtf8(c.expected));
    }
}

}  // namespace
}  // namespace bn
