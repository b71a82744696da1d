// The media scanner's paging rules, over a scripted gateway that answers
// every request at once from a list of pages.
#include <gtest/gtest.h>

#include <deque>

#include "app/features/photo_scan/application/MediaScanner.h"
#include "app/features/photo_scan/application/ScanCache.h"
#include "app/services/LocalDataProviders.h"
#include "tests/phone/media_builders.h"

namespace {

using bntest::photoItem;
using bntest::videoItem;

// Only page and documents are used by the scanner.
class ScriptedGateway : public bn::MediaGateway {
public:
    // Scripted answers, one queue per kind. Each request takes the page at the front, whatever
    // cursor it asks for, so the tests check cursors through asked instead.
    std::deque<bn::MediaPage> images, videos;
    bn::MediaItems picked;
    // Requests in the order they came, with the cursor each one carried.
    std::vector<std::pair<bn::MediaKind, qint64>> asked;

    bn::Future<bn::MediaPage> page(const QString&, bn::MediaKind kind, qint64 after) override
    {
        // Logged before the queue is looked at, so requests that find it empty are recorded as
        // well.
        asked.emplace_back(kind, after);
        auto& pages = kind == bn::MediaKind::Image ? images : videos;
        // An empty queue answers with an empty page marked done. A test that scripts images alone
        // can thus still run through the videos.
        if (pages.empty())
            return bn::Future<bn::MediaPage>::ready(bn::MediaPage{{}, 0, true, 0});
        // Taken as a copy, since pop_front destroys the element that front() refers to.
        bn::MediaPage next = pages.front();
        pages.pop_front();
        return bn::Future<bn::MediaPage>::ready(next);
    }
    bn::Future<bn::MediaItems> documents() override { return bn::Future<bn::MediaItems>::ready(picked); }

    bn::Future<bn::MediaAccess> access() override { return unused<bn::MediaAccess>(); }
    bn::Future<bn::MediaAccess> requestAccess() override { return unused<bn::MediaAccess>(); }
    bn::Future<QSet<QString>> accessibleUris() override { return unused<QSet<QString>>(); }
    bn::Future<void> openSettings() override { return unused<void>(); }
    bn::Future<QString> pickDocuments() override { return unused<QString>(); }
    bn::Future<void> begin(const QString&) override { return unused<void>(); }
    bn::Future<void> end(const QString&) override { return unused<void>(); }
    bn::Future<void> cancel(const QString&) override { return unused<void>(); }
    bn::Future<bn::MediaMeasurement> measure(const QString&, const bn::MediaItem&, bool) override
    {
        return unused<bn::MediaMeasurement>();
    }
    bn::Future<std::optional<QByteArray>> thumbnail(const QString&) override
    {
        return unused<std::optional<QByteArray>>();
    }
    bn::Future<std::optional<QByteArray>> preview(const QString&) override
    {
        return unused<std::optional<QByteArray>>();
    }
    bn::Future<std::optional<QByteArray>> facePreview(const QString&) override
    {
        return unused<std::optional<QByteArray>>();
    }
    bn::Future<bn::DeletionOutcome> deleteItems(const QStringList&) override { return unused<bn::DeletionOutcome>(); }

private:
    // Records a test failure and still returns a ready error. ADD_FAILURE does not leave the
    // function, and a future that never became ready would hide the cause behind a stalled scan.
    template <class T>
    static bn::Future<T> unused()
    {
        ADD_FAILURE() << "the scanner does not call this";
        return bn::Future<T>::ready(bn::Error::io(QStringLiteral("unused")));
    }
};

// What one scan produced: its result, each batch handed over on the way, and the processed counts
// in order of report.
struct ScanRun {
    // Holds a placeholder error until scanWith stores the real result.
    bn::Result<bn::ScanResultPtr> result = bn::Error::io(QStringLiteral("pending"));
    std::vector<bn::MediaItems> batches;
    std::vector<qint64> progress;
};

// Runs one scan to its end and gathers what it reported. This works without an event loop because
// the scripted gateway answers with futures that are ready at once; the callbacks hold references
// to the local run, so they must not fire after this function returns.
ScanRun scanWith(
    const std::shared_ptr<ScriptedGateway>& gateway, const std::function<bool()>& cancel = [] { return false; })
{
    ScanRun run;
    auto future = bn::MediaScanner(gateway).scan(
        QStringLiteral("t"), cancel, 52'428'800, [&](const bn::MediaItems& items) { run.batches.push_back(items); },
        [&](const QString& stage, qint64 processed, std::optional<qint64> total) {
            EXPECT_EQ(stage, QStringLiteral("Reading accessible photos and videos"));
            // The scanner gives no total, as it cannot know how many pages will follow.
            EXPECT_FALSE(total);
            run.progress.push_back(processed);
        });
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
    EXPECT_TRUE(future.isReady());
    run.result = *future.result();
    return run;
}

TEST(MediaScanner, PagesKindsAndDocuments)
{
    auto gateway = std::make_shared<ScriptedGateway>();
    const auto shared = photoItem("shared", 5);
    // A page is its items, the next cursor, the done flag and the skipped count. Two image pages,
    // one video page and one picked document follow, with the uris "shared" and "a" each turning
    // up twice.
    gateway->images = {{{photoItem("a"), shared}, 2, false, 1}, {{photoItem("b")}, 3, true, 3}};
    gateway->videos = {{{bntest::with(videoItem("shared", 9), [](auto& i) { i.name = "from video"; })}, 0, true, 0}};
    gateway->picked = {bntest::with(photoItem("a", 77), [](auto& i) { i.isDocument = true; })};
    const ScanRun run = scanWith(gateway);
    ASSERT_TRUE(run.result.ok());
    const auto& result = *run.result.value();
    // Five items arrive and three remain, as they are merged by uri: the images give a, shared, b;
    // the video takes the place of shared, and the document that of a.
    ASSERT_EQ(result.items().size(), 3u);
    EXPECT_EQ(result.items()[0].size, 77) << "a picked document replaces a listed item in place";
    EXPECT_TRUE(result.items()[0].isDocument);
    EXPECT_EQ(result.items()[1].name, QStringLiteral("from video")) << "a later page's item keeps the first place";
    EXPECT_EQ(result.items()[2].uri, QStringLiteral("b"));
    EXPECT_EQ(result.skipped(), 4) << "the done page's skipped counts too";
    EXPECT_EQ(result.minimum(), 52'428'800);
    EXPECT_FALSE(result.duplicatesChecked());
    // Three pages and the picked documents make four batches.
    EXPECT_EQ(run.batches.size(), 4u);
    // The counts are of distinct uris: 2, then 3 with b, then still 3 because the video repeats
    // "shared". The documents add no report.
    EXPECT_EQ(run.progress, (std::vector<qint64>{2, 3, 3}));
    // The second image request carries the cursor from the first page, and the videos start again
    // at 0. The cursor 3 goes unused since its page was done.
    EXPECT_EQ(gateway->asked, (std::vector<std::pair<bn::MediaKind, qint64>>{
                                  {bn::MediaKind::Image, 0}, {bn::MediaKind::Image, 2}, {bn::MediaKind::Video, 0}}));
}

TEST(MediaScanner, EmptyKindReportsOnce)
{
    auto gateway = std::make_shared<ScriptedGateway>();
    const ScanRun run = scanWith(gateway);
    ASSERT_TRUE(run.result.ok());
    EXPECT_TRUE(run.batches.empty());
    // One report for each kind, even with nothing found. The empty pages do not make batches.
    EXPECT_EQ(run.progress, (std::vector<qint64>{0, 0}));
    EXPECT_TRUE(run.result.value()->sizesChecked());
}

TEST(MediaScanner, CursorMustAdvance)
{
    auto gateway = std::make_shared<ScriptedGateway>();
    // The second request asks after 100 and is told 100 again while not done. Going on would ask
    // for the same page for ever.
    gateway->images = {{{photoItem("a")}, 100, false, 0}, {{photoItem("b")}, 100, false, 0}};
    const ScanRun run = scanWith(gateway);
    ASSERT_FALSE(run.result.ok());
    EXPECT_EQ(run.result.error().message, QStringLiteral("Media provider did not advance"));

    // A cursor that grows but never brings a new uri also ends.
    auto repeating = std::make_shared<ScriptedGateway>();
    // Makes kMaxStalePages + 2 pages. The first brings a new uri and the other kMaxStalePages + 1
    // repeat it, one more than the limit. The cursor grows each time, so the rule above does not
    // fire; without the stale limit the queue would run dry and the scan would succeed.
    for (int i = 0; i <= bn::MediaScanner::kMaxStalePages + 1; ++i)
        repeating->images.push_back({{photoItem("same")}, i + 1, false, 0});
    const ScanRun stuck = scanWith(repeating);
    ASSERT_FALSE(stuck.result.ok());
    EXPECT_EQ(stuck.result.error().message, QStringLiteral("Media provider did not advance"));
}

TEST(MediaScanner, CancelBeforeAndAfterRequests)
{
    auto gateway = std::make_shared<ScriptedGateway>();
    gateway->images = {{{photoItem("a")}, 1, false, 0}, {{photoItem("b")}, 2, true, 0}};
    int checks = 0;
    // The callback says false twice and true on its third call, so the count of calls decides
    // where the scan stops.
    const ScanRun run = scanWith(gateway, [&] { return ++checks > 2; });
    ASSERT_FALSE(run.result.ok());
    // Cancelling comes back as an error of its own kind, which callers can tell from a failed
    // scan.
    EXPECT_TRUE(bn::isScanCancelled(run.result.error()));
    EXPECT_EQ(gateway->asked.size(), 1u) << "checked before and after the first page, then before the second";
}

TEST(Preferences, FollowTheLocalData)
{
    bn::LocalData data;
    data.minimum = 104'857'600;
    // Only the starting data is replaced; the preferences and the scheduler are the ones the
    // container builds by default.
    bn::ProviderContainer container({bn::initialLocalDataProvider.overrideWithValue(data)});
    EXPECT_EQ(container.read(bn::preferencesProvider).minimum, 104'857'600);

    auto scheduler = container.read(bn::dailyRefreshSchedulerProvider);
    const auto scheduled = scheduler->schedule(true, QDateTime::currentDateTime());
    ASSERT_TRUE(scheduled.isReady());
    // The scheduler answers at once, without an error, but with false.
    EXPECT_FALSE(scheduled.result()->value());
}

}  // namespace
