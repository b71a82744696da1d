// Checks on demand (exact duplicates, similar photos, large files) through
// the scan controller against the simulated host and a generated folder.
#include "tests/phone/scan_fixture.h"

namespace {

using bn::CleanupCategory;
using bn::ScanStatus;
using phonesim::Fault;

class ScanCheckTest : public bntest::ScanFixture {
protected:
    // Ten photos: a and its two copies (b newer, c older), d and its copy,
    // e brighter than a by a little (similar, not equal), and four others.
    void library()
    {
        photo(QStringLiteral("a.png"), 1, 0, 2000);
        copy(QStringLiteral("a.png"), QStringLiteral("b.png"), 3000);
        copy(QStringLiteral("a.png"), QStringLiteral("c.png"), 1000);
        photo(QStringLiteral("d.png"), 4, 0, 2000);
        copy(QStringLiteral("d.png"), QStringLiteral("dd.png"), 2500);
        photo(QStringLiteral("e.png"), 1, 6, 2000);
        for (int i = 0; i < 4; ++i)
            photo(QStringLiteral("other%1.png").arg(i), quint32(100 + i), 0, 2000);
    }
    void scanned()
    {
        library();
        host();
        run(scan()->start());
        ASSERT_EQ(state()->status, ScanStatus::Complete);
    }
    QStringList groups(const bn::MediaGroups& all)
    {
        QStringList out;
        for (const auto& g : all)
            out << uris(g).join(u',');
        return out;
    }
};

TEST_F(ScanCheckTest, DuplicatesByDigest)
{
    scanned();
    const auto before = state()->result;
    published.clear();
    run(scan()->analyze(CleanupCategory::Duplicates));
    ASSERT_EQ(state()->status, ScanStatus::Complete);
    EXPECT_FALSE(state()->message);
    EXPECT_TRUE(state()->result->duplicatesChecked());
    EXPECT_EQ(groups(state()->result->duplicates()),
              (QStringList{"sim:c.png,sim:a.png,sim:b.png", "sim:d.png,sim:dd.png"}));
    EXPECT_EQ(state()->result->lineage(), before->lineage());
    EXPECT_NE(state()->result, before);
    EXPECT_EQ(published.front()->stage, QStringLiteral("Preparing check"));
    const bool sawComparing = std::any_of(published.begin(), published.end(), [](const auto& s) {
        return s->stage == QLatin1String("Comparing file contents") && s->current;
    });
    EXPECT_TRUE(sawComparing);
    expectSessionsBalanced();

    // Checked already: nothing happens and nothing is published.
    published.clear();
    run(scan()->analyze(CleanupCategory::Duplicates));
    EXPECT_TRUE(published.empty());
}

TEST_F(ScanCheckTest, MissingDigestsAreSkipped)
{
    scanned();
    host().addFault({.kind = Fault::Kind::MissingDigest, .method = "measure", .uri = "sim:b.png"});
    host().addFault({.kind = Fault::Kind::Error, .method = "measure", .uri = "sim:dd.png"});
    run(scan()->analyze(CleanupCategory::Duplicates));
    EXPECT_EQ(*state()->message, QStringLiteral("2 items unavailable for this check."));
    EXPECT_EQ(groups(state()->result->duplicates()), QStringList{"sim:c.png,sim:a.png"});
}

TEST_F(ScanCheckTest, SimilarPhotosAfterDuplicates)
{
    scanned();
    run(scan()->analyze(CleanupCategory::Duplicates));
    run(scan()->analyze(CleanupCategory::Similar));
    ASSERT_EQ(state()->status, ScanStatus::Complete);
    EXPECT_TRUE(state()->result->similarChecked());
    // c is the kept copy of a's group; a and b are extras and take no part.
    EXPECT_EQ(groups(state()->result->similar()), QStringList{"sim:c.png,sim:e.png"});
    expectSessionsBalanced();
}

TEST_F(ScanCheckTest, SimilarBeforeDuplicatesLosesExtrasLater)
{
    scanned();
    run(scan()->analyze(CleanupCategory::Similar));
    EXPECT_EQ(groups(state()->result->similar()),
              (QStringList{"sim:a.png,sim:b.png,sim:c.png,sim:e.png", "sim:d.png,sim:dd.png"}));
    const int thumbnails = host().callCount("thumbnail");
    run(scan()->analyze(CleanupCategory::Duplicates));
    EXPECT_TRUE(state()->result->similar().empty()) << "the anchors were extra copies";
    EXPECT_EQ(host().callCount("thumbnail"), thumbnails);
}

TEST_F(ScanCheckTest, ThumbnailFaultsGiveNoFingerprint)
{
    scanned();
    host().addFault({.kind = Fault::Kind::BombThumbnail, .method = "thumbnail", .uri = "sim:e.png"});
    host().addFault({.kind = Fault::Kind::WrongShape, .method = "thumbnail", .uri = "sim:b.png", .times = 1});
    run(scan()->analyze(CleanupCategory::Similar));
    ASSERT_EQ(state()->status, ScanStatus::Complete);
    EXPECT_EQ(groups(state()->result->similar()), (QStringList{"sim:a.png,sim:c.png", "sim:d.png,sim:dd.png"}));
    EXPECT_FALSE(state()->message) << "photos without a fingerprint are not skipped";
}

TEST_F(ScanCheckTest, CancelKeepsTheResult)
{
    scanned();
    const auto before = state()->result;
    host().addFault({.kind = Fault::Kind::Delay, .method = "measure", .delayMs = 20});
    auto check = scan()->analyze(CleanupCategory::Duplicates);
    ASSERT_TRUE(bntest::spinUntil([&] { return host().callCount("measure") >= 2; }));
    scan()->cancel();
    run(check);
    EXPECT_EQ(state()->status, ScanStatus::Complete);
    EXPECT_EQ(*state()->message, QStringLiteral("Check cancelled. Your library is ready."));
    EXPECT_EQ(state()->result, before);
    EXPECT_FALSE(state()->result->duplicatesChecked());
    EXPECT_EQ(host().callCount("cancelScan"), 1);
    expectSessionsBalanced();
}

TEST_F(ScanCheckTest, FailuresAndAccessChanges)
{
    scanned();
    const auto before = state()->result;
    host().addFault({.kind = Fault::Kind::Error, .method = "beginScan", .times = 1});
    run(scan()->analyze(CleanupCategory::Duplicates));
    EXPECT_EQ(*state()->message, QString::fromUtf8("This check couldn\u2019t finish. Try again."));
    EXPECT_EQ(state()->result, before);

    host().setAccess(phonesim::AccessMode::Limited);
    run(scan()->analyze(CleanupCategory::Duplicates));
    EXPECT_EQ(state()->status, ScanStatus::Idle);
    EXPECT_FALSE(state()->result);
    EXPECT_EQ(*state()->message, QStringLiteral("Photo access changed. Scan to refresh."));
    EXPECT_FALSE(scan()->savedScan());
    expectSessionsBalanced();
}

TEST_F(ScanCheckTest, LargeFilesMeasureUnknownSizes)
{
    library();
    host().addFault({.kind = Fault::Kind::NegativeNumbers, .method = "page", .times = 1});
    run(scan()->start());
    ASSERT_FALSE(state()->result->sizesChecked());
    run(scan()->analyze(CleanupCategory::LargeFiles));
    EXPECT_TRUE(state()->result->sizesChecked());
    for (const auto& item : state()->result->items()) {
        EXPECT_TRUE(item.sizeKnown);
        EXPECT_GT(item.size, 0);
    }
    const int measures = host().callCount("measure");
    run(scan()->analyze(CleanupCategory::LargeFiles));
    EXPECT_EQ(host().callCount("measure"), measures);
}

TEST_F(ScanCheckTest, WaitsOnceWhileBusy)
{
    scanned();
    host().addFault({.kind = Fault::Kind::Delay, .method = "page", .delayMs = 10, .times = 1});
    auto rescan = scan()->start();
    auto check = scan()->analyze(CleanupCategory::Duplicates);
    EXPECT_FALSE(check.isReady());
    run(rescan);
    clock_->advance(100);
    run(check);
    EXPECT_TRUE(state()->result->duplicatesChecked()) << "the scan had ended when the 100 ms passed";

    // Still busy after the wait: the check does not run.
    host().addFault({.kind = Fault::Kind::Delay, .method = "page", .delayMs = 10, .times = 1});
    auto again = scan()->start();
    auto skipped = scan()->analyze(CleanupCategory::Similar);
    clock_->advance(100);
    EXPECT_TRUE(skipped.isReady());
    run(again);
    EXPECT_FALSE(state()->result->similarChecked());
}

}  // namespace
