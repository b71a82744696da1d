// What the phone dashboard, its storage details sheet and the clean screen
// say: storage card texts, metrics, cleanup totals, storage rows, coverage,
// access hints and the category status lines.
#include <gtest/gtest.h>

#include "app/features/dashboard/application/CleanupImpactText.h"
#include "app/features/dashboard/application/StorageCardText.h"
#include "app/features/dashboard/application/StorageDetailsText.h"
#include "app/features/photo_scan/presentation/clean/CategoryStatus.h"

namespace bn {
namespace {

// Stands in for a figure that is not known.
const QString kDash = QString(QChar(0x2014));

// Builds a deletable item. The uri comes from the name, so two items with different names are
// different items to the protection sets used below.
MediaItem item(const QString& name, qint64 size, const QString& mime = QStringLiteral("image/jpeg"))
{
    MediaItem i;
    i.uri = QStringLiteral("sim:") + name;
    i.name = name;
    i.mime = mime;
    i.size = size;
    i.canDelete = true;
    return i;
}

// The first two figures are total and free space; the third, when given, is free space with the
// reclaimable part included. value() is taken without a check, so pass figures that create()
// accepts.
StorageSnapshot snapshot(std::optional<qint64> c, std::optional<qint64> a, std::optional<qint64> r = std::nullopt)
{
    return StorageSnapshot::create(c, a, r).value();
}

TEST(StorageCardText, MeasuredAndEmptySnapshots)
{
    // Used space is total less free: 128 - 32 = 96 GB, in units of 1000, and 96 / 128 gives the
    // ring 0.75.
    const StorageCardText measured = storageCardText(snapshot(128'000'000'000, 32'000'000'000));
    EXPECT_TRUE(measured.measured);
    EXPECT_EQ(measured.used, QStringLiteral("96.0 GB"));
    EXPECT_EQ(measured.usedOf, QStringLiteral("used of 128.0 GB"));
    EXPECT_DOUBLE_EQ(measured.ringValue, 0.75);
    EXPECT_EQ(measured.percent, QStringLiteral("75%"));
    EXPECT_EQ(measured.ringDescription, QStringLiteral("75 percent used"));
    EXPECT_EQ(measured.available, QStringLiteral("32.0 GB available"));

    // Without figures each text has its own wording for "not measured", and the ring stays at 0
    // instead of dividing by a missing total.
    const StorageCardText empty = storageCardText(StorageSnapshot());
    EXPECT_FALSE(empty.measured);
    EXPECT_EQ(empty.label, QStringLiteral("Device storage"));
    EXPECT_EQ(empty.used, QStringLiteral("Not measured"));
    EXPECT_EQ(empty.usedOf, QStringLiteral("Device storage unavailable"));
    EXPECT_EQ(empty.percent, kDash);
    EXPECT_EQ(empty.ringValue, 0);
    EXPECT_EQ(empty.ringDescription, QStringLiteral("Device storage has not been measured"));
    EXPECT_EQ(empty.available, kDash + QStringLiteral(" available"));
}

TEST(StorageCardText, PercentRoundsHalvesAwayFromZero)
{
    EXPECT_EQ(storageCardText(snapshot(1000, 995)).percent, QStringLiteral("1%"));  // 0.5 %
    EXPECT_EQ(storageCardText(snapshot(1000, 996)).percent, QStringLiteral("0%"));  // 0.4 %
    // Rounding can show 100% while a byte is still free: 199 of 200 is 99.5 %.
    EXPECT_EQ(storageCardText(snapshot(200, 1)).percent, QStringLiteral("100%"));   // 99.5 %
}

TEST(StorageCardText, Metrics)
{
    // A null result means no scan yet, which is not the same as a scan that found nothing.
    EXPECT_EQ(scannedMediaText(nullptr), kDash);
    EXPECT_EQ(toReviewText(nullptr, {}, 0), QStringLiteral("Not scanned"));

    MediaItem unknown = item(QStringLiteral("a.jpg"), 0);
    unknown.sizeKnown = false;
    MediaItem document = item(QStringLiteral("d.pdf"), 10, QStringLiteral("application/pdf"));
    document.isDocument = true;
    // The texts take a plain pointer, so the shared pointer is kept in a variable for as long as
    // they are asked.
    const ScanResultPtr one = ScanResult::make({.items = {unknown, document}});
    // Two items, but the document is not counted as media. The remaining one has no known size, so
    // the text falls back from bytes to a count.
    EXPECT_EQ(scannedMediaText(one.get()), QStringLiteral("1 item"));
    EXPECT_EQ(toReviewText(one.get(), {}, 0), kDash);  // sizes not checked

    MediaItem large = item(QStringLiteral("big.mp4"), 60 * 1024 * 1024, QStringLiteral("video/mp4"));
    const ScanResultPtr known = ScanResult::make(
        {.items = {large, item(QStringLiteral("b.jpg"), 1024)}, .sizesChecked = true, .minimum = 50 * 1024 * 1024});
    // 62,914,560 + 1,024 bytes is 62.9 MB in decimal units.
    EXPECT_EQ(scannedMediaText(known.get()), QStringLiteral("62.9 MB"));
    EXPECT_EQ(toReviewText(known.get(), {}, 0), QStringLiteral("62.9 MB"));
    // Protecting the large video takes it out of the total. What remains is 0 B and not the
    // photo's 1,024 bytes, because the photo is under the minimum and was not up for review.
    EXPECT_EQ(toReviewText(known.get(), {large.uri}, 0), QStringLiteral("0 B"));
}

TEST(CleanupImpactText, LoadedFallbackAndFailedSave)
{
    LocalData data;
    CleanupImpactText text = cleanupImpactText(data);
    EXPECT_EQ(text.total, QStringLiteral("0 B"));
    EXPECT_EQ(text.caption, QStringLiteral("No completed cleanups yet"));
    EXPECT_FALSE(text.recentlyDeletedNote);
    EXPECT_FALSE(text.saveFailed);

    // Items in the trash still take up space until it is emptied, so they bring up the recently
    // deleted note.
    data.cleanup = {.trashedBytes = 1'500'000, .trashedItems = 1};
    text = cleanupImpactText(data);
    EXPECT_EQ(text.total, QStringLiteral("1.5 MB"));
    EXPECT_EQ(text.caption, QStringLiteral("1 item removed with BrightNook"));
    EXPECT_TRUE(text.recentlyDeletedNote);
    // The caption adds both kinds of cleanup: 1 trashed and 2 removed make 3.
    data.cleanup.removedItems = 2;
    // saveFailed depends on which error is stored, not on there being one. The fallback below has
    // an error too and must not set it.
    data.error = localDataSaveFailedText();
    text = cleanupImpactText(data);
    EXPECT_EQ(text.caption, QStringLiteral("3 items removed with BrightNook"));
    EXPECT_TRUE(text.saveFailed);

    // Totals that could not be read must not look like zero, so the fallback says "Unavailable"
    // where fresh data says "0 B".
    const CleanupImpactText fallback = cleanupImpactText(LocalData::startupFallback());
    EXPECT_EQ(fallback.total, QStringLiteral("Unavailable"));
    EXPECT_EQ(fallback.caption, QStringLiteral("Saved totals could not be read"));
    EXPECT_FALSE(fallback.saveFailed);  // the fallback's error is not a failed save
    EXPECT_FALSE(fallback.recentlyDeletedNote);
}

TEST(CleanupImpactText, SheetNamesUnknownSizesOnlyWhenThereAreSome)
{
    // Both kinds are summed in the headline: 2,000,000 + 1,000,000 bytes and 2 + 1 items.
    CleanupProgress totals{.trashedBytes = 2'000'000, .trashedItems = 2, .removedBytes = 1'000'000, .removedItems = 1};
    QStringList paragraphs = cleanupTotalsParagraphs(totals);
    ASSERT_EQ(paragraphs.size(), 4);
    EXPECT_EQ(paragraphs[0], QStringLiteral("3.0 MB \u00b7 3 items"));
    // One more paragraph appears, in fourth place of five, so code that reaches for a paragraph by
    // index must allow for the shift.
    totals.unknownSizeItems = 1;
    paragraphs = cleanupTotalsParagraphs(totals);
    ASSERT_EQ(paragraphs.size(), 5);
    EXPECT_EQ(paragraphs[3], QStringLiteral("1 removed items had unknown sizes and are excluded from the byte total."));
}

TEST(StorageDetailsText, RowsAndReclaimableSpace)
{
    // An empty snapshot keeps its three rows and fills them with dashes, so the sheet has the same
    // layout before and after measuring.
    const std::vector<StorageDetailRow> empty = storageDetailRows(StorageSnapshot());
    const std::vector<StorageDetailRow> dashes{
        {QStringLiteral("Total volume"), kDash}, {QStringLiteral("Used"), kDash}, {QStringLiteral("Free now"), kDash}};
    EXPECT_EQ(empty, dashes);
    EXPECT_FALSE(showsReclaimableNote(StorageSnapshot()));

    // The third figure includes the free space, so equal values mean nothing can be reclaimed: 400
    // - 400 = 0, and neither the row nor the note appears.
    const StorageSnapshot equal = snapshot(1000, 400, 400);
    EXPECT_EQ(storageDetailRows(equal).size(), 3u);
    EXPECT_FALSE(showsReclaimableNote(equal));

    // The smallest difference that counts: 401 - 400 = 1 byte adds a fourth row. Used space still
    // comes from plain free space, 1000 - 400 = 600.
    const StorageSnapshot oneMore = snapshot(1000, 400, 401);
    const auto rows = storageDetailRows(oneMore);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1], (StorageDetailRow{QStringLiteral("Used"), QStringLiteral("600 B")}));
    EXPECT_EQ(rows[3], (StorageDetailRow{QStringLiteral("Reclaimable by iOS"), QStringLiteral("1 B")}));
    EXPECT_TRUE(showsReclaimableNote(oneMore));
}

TEST(StorageDetailsText, CoverageLine)
{
    EXPECT_EQ(scanCoverageLine(nullptr), QStringLiteral("No saved scan"));
    MediaItems items;
    for (int i = 0; i < 10; ++i)
        items.push_back(item(QStringLiteral("p%1.jpg").arg(i), 1));
    for (int i = 0; i < 2; ++i)
        items.push_back(item(QStringLiteral("v%1.mp4").arg(i), 1, QStringLiteral("video/mp4")));
    // The documents part is left out when there are none, while photos and videos are named by
    // their mime type.
    EXPECT_EQ(scanCoverageLine(ScanResult::make({.items = items}).get()), QStringLiteral("10 photos \u00b7 2 videos"));
    MediaItem document = item(QStringLiteral("scan.png"), 1, QStringLiteral("image/png"));
    document.isDocument = true;  // a picked image counts as a document, not a photo
    items.push_back(document);
    EXPECT_EQ(scanCoverageLine(ScanResult::make({.items = items}).get()),
              QStringLiteral("10 photos \u00b7 2 videos \u00b7 1 documents"));
}

TEST(StorageDetailsText, AccessForms)
{
    struct Case {
        const char* name;
        MediaAccess access;
        bool partial;
        std::optional<QString> hint;
    };
    // The same hint serves each form of partial access, whatever is missing.
    const QString only = QStringLiteral(
        "Only permitted items appear. Allow full photo and video access to include more of your library.");
    const QString none = QStringLiteral("Allow photo and video access to scan your library.");
    // Access is partial when something is allowed or selected but not both kinds in full. Nothing
    // allowed and an unsupported device are not partial, and both get the hint to allow access.
    // Full access gets no hint at all.
    const Case cases[] = {
        {"full", {true, true, true, false, {}}, false, std::nullopt},
        {"photos only", {true, true, false, false, {}}, true, only},
        {"videos only", {true, false, true, false, {}}, true, only},
        {"selection", {true, false, false, true, {}}, true, only},
        {"nothing", {true, false, false, false, {}}, false, none},
        {"unsupported", {false, false, false, false, {}}, false, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isPartialAccess(c.access), c.partial);
        EXPECT_EQ(accessHint(c.access), c.hint);
    }
}

TEST(CategoryStatus, LinesByCheckAndProtection)
{
    // The time is passed in, so the lines do not depend on the clock.
    const qint64 now = 2'000'000'000;
    EXPECT_EQ(categoryStatusLine(nullptr, CleanupCategory::Screenshots, {}, now), QStringLiteral("Scan to review"));

    MediaItem a = item(QStringLiteral("a.jpg"), 6 * 1024 * 1024);
    MediaItem b = item(QStringLiteral("b.jpg"), 6 * 1024 * 1024);
    MediaItem c = item(QStringLiteral("c.jpg"), 6 * 1024 * 1024);
    // Neither check has been run on this result, so duplicates and similar items ask for it.
    // Screenshots need no check and can say 0 at once.
    const ScanResultPtr unchecked = ScanResult::make({.items = {a, b, c}});
    EXPECT_EQ(categoryStatusLine(unchecked.get(), CleanupCategory::Duplicates, {}, now),
              QStringLiteral("Check exact copies"));
    EXPECT_EQ(categoryStatusLine(unchecked.get(), CleanupCategory::Similar, {}, now),
              QStringLiteral("Find visual matches"));
    EXPECT_EQ(categoryStatusLine(unchecked.get(), CleanupCategory::Screenshots, {}, now),
              QStringLiteral("0 items \u00b7 0 B"));

    // One group of three copies, 6,291,456 bytes each. With nothing protected one copy stays and
    // two can go: 12,582,912 bytes, or 12.6 MB.
    const ScanResultPtr checked =
        ScanResult::make({.items = {a, b, c}, .duplicatesChecked = true, .duplicates = {{a, b, c}}});
    // The copies that can go: all but the one kept of each group, which is
    // a protected copy when there is one.
    EXPECT_EQ(categoryStatusLine(checked.get(), CleanupCategory::Duplicates, {}, now),
              QStringLiteral("2 items \u00b7 12.6 MB"));
    // With b and c protected, one of them is the copy kept and the other may not go either. That
    // leaves a alone, at 6.3 MB.
    EXPECT_EQ(categoryStatusLine(checked.get(), CleanupCategory::Duplicates, IdSet({b.uri, c.uri}), now),
              QStringLiteral("1 item \u00b7 6.3 MB"));

    // One unknown size hides the bytes, even when that item is protected.
    MediaItem big = item(QStringLiteral("big.mp4"), 0, QStringLiteral("video/mp4"));
    // The size is set to a real figure as well, above the minimum, so it is the flag and not a
    // zero that hides the bytes.
    big.sizeKnown = false;
    big.size = 100 * 1024 * 1024;
    const ScanResultPtr large = ScanResult::make({.items = {big, a}, .sizesChecked = true, .minimum = 1024});
    EXPECT_EQ(categoryStatusLine(large.get(), CleanupCategory::LargeFiles, {}, now), QStringLiteral("2 items"));
    // The video is protected and no longer counted, yet a's known 6.3 MB stays hidden: the unknown
    // size is looked for in the whole category, not just among the items that can go.
    EXPECT_EQ(categoryStatusLine(large.get(), CleanupCategory::LargeFiles, IdSet({big.uri}), now),
              QStringLiteral("1 item"));
    // The same items without sizesChecked: the line asks for a measurement instead of giving a
    // count that may be incomplete.
    const ScanResultPtr unmeasured = ScanResult::make({.items = {big, a}, .minimum = 1024});
    EXPECT_EQ(categoryStatusLine(unmeasured.get(), CleanupCategory::LargeFiles, {}, now),
              QStringLiteral("Measure sizes"));
}

}  // namespace
}  // namespace bn
