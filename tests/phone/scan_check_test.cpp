// Checks on demand (exact duplicates, similar photos, large files) through
// the scan controller against the simulated host and a generated folder.
#include <QFile>
#include <random>

#include "app/features/photo_duplicates/domain/ExactDuplicates.h"
#include "app/features/photo_scan/application/LibraryAnalysis.h"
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

// Both with a host that measures many items per call and with one that
// only knows the one-item method (the check then asks item by item).
class ScanCheckHostTest : public ScanCheckTest, public ::testing::WithParamInterface<bool> {
protected:
    bool batches() const { return GetParam(); }
    // Makes the host (if not made yet) of the kind the parameter names.
    void hostKind()
    {
        host();
        if (!batches())
            host().addFault({.kind = Fault::Kind::NotImplemented, .method = "measureMany"});
    }
};

INSTANTIATE_TEST_SUITE_P(Measuring, ScanCheckHostTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ManyPerCall" : "OnePerCall"; });

TEST_P(ScanCheckHostTest, MissingDigestsAreSkipped)
{
    scanned();
    hostKind();
    host().addFault({.kind = Fault::Kind::MissingDigest, .method = "measure", .uri = "sim:b.png"});
    host().addFault({.kind = Fault::Kind::Error, .method = "measure", .uri = "sim:dd.png"});
    run(scan()->analyze(CleanupCategory::Duplicates));
    EXPECT_EQ(*state()->message, QStringLiteral("2 items unavailable for this check."));
    EXPECT_EQ(groups(state()->result->duplicates()), QStringList{"sim:c.png,sim:a.png"});
    EXPECT_EQ(host().callCount("measure") > 0, !batches());
    expectSessionsBalanced();
}

// The first digest covers only the head of each file: files that agree there
// but not further on must still be told apart by the full digest.
TEST_P(ScanCheckHostTest, EqualHeadsAreReadInFull)
{
    // A noisy PNG well past the head's length, an exact copy, and a copy of
    // the same size with one byte changed near its end.
    QImage noise(200, 200, QImage::Format_RGB32);
    std::mt19937 random(7);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random());
    ASSERT_TRUE(phonesim::writePhoto(media() + QStringLiteral("/x.png"), noise));
    copy(QStringLiteral("x.png"), QStringLiteral("x-copy.png"), 1000);
    QFile original(media() + QStringLiteral("/x.png"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QByteArray bytes = original.readAll();
    ASSERT_GT(bytes.size(), 4 * bn::kHeadDigestBytes);
    bytes[bytes.size() - 100] = char(bytes[bytes.size() - 100] ^ 0x5a);
    QFile changed(media() + QStringLiteral("/x-late-change.png"));
    ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
    ASSERT_EQ(changed.write(bytes), bytes.size());
    changed.close();
    // One more of the same size that differs at once: its head settles it.
    bytes[20] = char(bytes[20] ^ 0x5a);
    QFile early(media() + QStringLiteral("/x-early-change.png"));
    ASSERT_TRUE(early.open(QIODevice::WriteOnly));
    ASSERT_EQ(early.write(bytes), bytes.size());
    early.close();

    hostKind();
    run(scan()->start());
    ASSERT_EQ(state()->status, ScanStatus::Complete);
    run(scan()->analyze(CleanupCategory::Duplicates));
    ASSERT_EQ(state()->status, ScanStatus::Complete);
    EXPECT_FALSE(state()->message);
    EXPECT_EQ(groups(state()->result->duplicates()), QStringList{"sim:x-copy.png,sim:x.png"});

    // The uris asked for with a head digest, and with a full one.
    QStringList heads, full;
    for (const auto& call : host().calls()) {
        QStringList uris;
        if (call.method == QLatin1String("measure"))
            uris << QString::fromStdString(*call.arguments.find("uri")->asString());
        else if (call.method == QLatin1String("measureMany") && batches())
            for (const auto& uri : *call.arguments.find("uris")->asList())
                uris << QString::fromStdString(*uri.asString());
        (call.arguments.find("digestBytes") ? heads : full) << uris;
    }
    heads.sort();
    full.sort();
    EXPECT_EQ(heads, (QStringList{"sim:x-copy.png", "sim:x-early-change.png", "sim:x-late-change.png", "sim:x.png"}));
    EXPECT_EQ(full, (QStringList{"sim:x-copy.png", "sim:x-late-change.png", "sim:x.png"}))
        << "only the files whose heads agree are read in full";
}

// A file that grew after the scan is measured anew: the result shows its
// new size, and it is no longer a copy of the files it was listed with.
TEST_P(ScanCheckHostTest, AFileChangedSinceTheScanKeepsItsMeasuredSize)
{
    scanned();
    hostKind();
    const auto sizeOf = [&](const QString& uri) {
        for (const auto& item : state()->result->items())
            if (item.uri == uri)
                return item.size;
        return qint64(-1);
    };
    const qint64 listed = sizeOf(QStringLiteral("sim:b.png"));
    QFile grown(media() + QStringLiteral("/b.png"));
    ASSERT_TRUE(grown.open(QIODevice::Append));
    ASSERT_EQ(grown.write("0123456789"), 10);
    grown.close();
    run(scan()->analyze(CleanupCategory::Duplicates));
    ASSERT_EQ(state()->status, ScanStatus::Complete);
    EXPECT_EQ(sizeOf(QStringLiteral("sim:b.png")), listed + 10);
    EXPECT_EQ(sizeOf(QStringLiteral("sim:a.png")), listed);
    EXPECT_EQ(groups(state()->result->duplicates()), (QStringList{"sim:c.png,sim:a.png", "sim:d.png,sim:dd.png"}));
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

// Extra exact copies are never similar photos: a similar check on a result
// without its duplicate check finds the exact copies first, in the same session.
TEST_F(ScanCheckTest, SimilarCheckFindsExactCopiesFirst)
{
    scanned();
    published.clear();
    run(scan()->analyze(CleanupCategory::Similar));
    ASSERT_EQ(state()->status, ScanStatus::Complete);
    EXPECT_TRUE(state()->result->duplicatesChecked());
    EXPECT_TRUE(state()->result->similarChecked());
    EXPECT_EQ(groups(state()->result->duplicates()),
              (QStringList{"sim:c.png,sim:a.png,sim:b.png", "sim:d.png,sim:dd.png"}));
    EXPECT_EQ(groups(state()->result->similar()), QStringList{"sim:c.png,sim:e.png"});
    QStringList stages;
    for (const auto& s : published)
        if (!s->stage.isEmpty() && (stages.isEmpty() || stages.back() != s->stage))
            stages << s->stage;
    EXPECT_EQ(stages, (QStringList{"Preparing check", "Comparing file contents", "Finding similar photos"}));
    EXPECT_EQ(host().callCount("beginScan"), 2) << "the scan's and one check's";

    const int measures = host().callCount("measure");
    run(scan()->analyze(CleanupCategory::Duplicates));
    EXPECT_EQ(host().callCount("measure"), measures) << "the duplicate check is done already";
    expectSessionsBalanced();
}

// A photo whose thumbnail cannot be had (a failed request, bytes that do not
// decode) was not compared: the check says how many.
TEST_F(ScanCheckTest, UnavailableThumbnailsAreCounted)
{
    scanned();
    run(scan()->analyze(CleanupCategory::Duplicates));
    host().addFault({.kind = Fault::Kind::BombThumbnail, .method = "thumbnail", .uri = "sim:e.png"});
    host().addFault({.kind = Fault::Kind::WrongShape, .method = "thumbnail", .uri = "sim:other1.png"});
    run(scan()->analyze(CleanupCategory::Similar));
    ASSERT_EQ(state()->status, ScanStatus::Complete);
    EXPECT_TRUE(state()->result->similar().empty()) << "c's only look-alike was e";
    EXPECT_EQ(*state()->message, QStringLiteral("2 items unavailable for this check."));
}

// A photo that went after the scan fails every step of a similar check that
// first finds the exact copies (its digest, its thumbnail), and is still one
// item the check could not use.
struct GoneCase {
    const char* name;
    QStringList removed;
    QString thumbnailFault;  // a thumbnail that fails besides
    CleanupCategory category;
    QString message;
    QStringList duplicates;
};

class ScanCheckGoneTest : public ScanCheckTest, public ::testing::WithParamInterface<GoneCase> {};

INSTANTIATE_TEST_SUITE_P(Counting, ScanCheckGoneTest,
                         ::testing::Values(
                             // c is the kept copy of a's group (a similar candidate too); e is only
                             // a similar candidate; other2 fails its thumbnail alone.
                             GoneCase{"DigestAndThumbnail",
                                      {"c.png", "e.png"},
                                      "sim:other2.png",
                                      CleanupCategory::Similar,
                                      "3 items unavailable for this check.",
                                      {"sim:a.png,sim:b.png", "sim:d.png,sim:dd.png"}},
                             GoneCase{"OneItem",
                                      {"dd.png"},
                                      {},
                                      CleanupCategory::Duplicates,
                                      "1 item unavailable for this check.",
                                      {"sim:c.png,sim:a.png,sim:b.png"}}),
                         [](const auto& info) { return info.param.name; });

TEST_P(ScanCheckGoneTest, AnItemFailingSeveralStepsCountsOnce)
{
    const GoneCase& c = GetParam();
    scanned();
    for (const QString& name : c.removed)
        ASSERT_TRUE(QFile::remove(media() + u'/' + name));
    if (!c.thumbnailFault.isEmpty())
        host().addFault({.kind = Fault::Kind::WrongShape, .method = "thumbnail", .uri = c.thumbnailFault});
    const qint64 before = state()->result->skipped();
    run(scan()->analyze(c.category));
    ASSERT_EQ(state()->status, ScanStatus::Complete);
    ASSERT_TRUE(state()->message);
    EXPECT_EQ(*state()->message, c.message);
    EXPECT_EQ(state()->result->skipped(), before + c.message.section(u' ', 0, 0).toLongLong());
    EXPECT_EQ(groups(state()->result->duplicates()), c.duplicates);
}

// What can be tried again is not remembered: a thumbnail that failed to
// decode is asked for again on the next lookup; a good fingerprint is kept.
TEST_F(ScanCheckTest, UndecodableThumbnailIsTriedAgain)
{
    scanned();
    host().addFault({.kind = Fault::Kind::BombThumbnail, .method = "thumbnail", .uri = "sim:a.png", .times = 1});
    auto cache = std::make_shared<bn::AnalysisCache>();
    bn::LibraryAnalysis analysis(container().read(bn::mediaGatewayProvider), cache);
    auto unavailable = std::make_shared<QSet<QString>>();
    const auto lookup = analysis.fingerprintLookup([] { return false; }, unavailable);
    const bn::MediaItem a = state()->result->items()[0];
    ASSERT_EQ(a.uri, QStringLiteral("sim:a.png"));

    const auto first = bntest::await(lookup(a));
    ASSERT_TRUE(first.ok());
    EXPECT_FALSE(first.value());
    EXPECT_FALSE(cache->contains(a));
    EXPECT_EQ(*unavailable, QSet<QString>{a.uri});

    const auto second = bntest::await(lookup(a));
    ASSERT_TRUE(second.ok());
    EXPECT_TRUE(second.value());
    EXPECT_TRUE(cache->contains(a));
    EXPECT_EQ(unavailable->size(), 1);
    const int thumbnails = host().callCount("thumbnail");
    EXPECT_TRUE(bntest::await(lookup(a)).value());
    EXPECT_EQ(host().callCount("thumbnail"), thumbnails) << "a kept fingerprint is not asked for again";
}

TEST_F(ScanCheckTest, CancelKeepsTheResult)
{
    scanned();
    const auto before = state()->result;
    host().addFault({.kind = Fault::Kind::Delay, .method = "measureMany", .delayMs = 20});
    auto check = scan()->analyze(CleanupCategory::Duplicates);
    ASSERT_TRUE(bntest::spinUntil([&] { return host().callCount("measureMany") >= 1; }));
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
