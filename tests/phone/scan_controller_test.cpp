// The photo scan controller: access, the scan run, its failures and faults,
// cancel, access changes and the progress throttle, against the simulated host.
#include "tests/phone/scan_fixture.h"

namespace {

using bn::ScanStatus;
using phonesim::AccessMode;
using phonesim::Fault;

// Adds a small mixed library to the scan fixture. Tests that need other files, or none, write
// their own and don't call library().
class ScanControllerTest : public bntest::ScanFixture {
protected:
    // Three different photos and one video, four items in all. Several tests below count pages
    // from these numbers. The subfolders matter too, since the relative path becomes part of each
    // item's uri.
    void library()
    {
        photo(QStringLiteral("DCIM/a.png"), 1);
        photo(QStringLiteral("DCIM/b.png"), 2);
        photo(QStringLiteral("DCIM/c.png"), 3);
        ASSERT_TRUE(phonesim::writeFakeVideo(media() + QStringLiteral("/Movies/Screen Recording 1.mp4"), 4096));
    }
};

TEST_F(ScanControllerTest, ScansTheFolder)
{
    library();
    // With two items to a page the three photos can't arrive in one reply, so the full list below
    // also proves that pages are joined in order.
    host({.pageSize = 2});
    run(scan()->start());
    ASSERT_EQ(state()->status, ScanStatus::Complete);
    EXPECT_FALSE(state()->message);
    EXPECT_EQ(uris(state()->result->items()),
              (QStringList{"sim:DCIM/a.png", "sim:DCIM/b.png", "sim:DCIM/c.png", "sim:Movies/Screen Recording 1.mp4"}));
    EXPECT_EQ(state()->lastScan, QDateTime::fromSecsSinceEpoch(1'700'000'000));
    EXPECT_EQ(state()->access.label(), QStringLiteral("Photos and videos allowed"));
    EXPECT_FALSE(scan()->isBusy());
    ASSERT_TRUE(scan()->savedScan());
    EXPECT_EQ(scan()->savedScan()->result, state()->result);
    expectSessionsBalanced();

    // Stages: the first report is published at once.
    ASSERT_GE(published.size(), 3u);
    EXPECT_EQ(published[0]->stage, QStringLiteral("Reading accessible files"));
    EXPECT_EQ(published[1]->stage, QStringLiteral("Reading accessible photos and videos"));

    // A rescan refreshes and keeps nothing busy behind.
    published.clear();
    // With a result already there, the first stage has a different text from that of a first scan.
    run(scan()->start());
    EXPECT_EQ(published[0]->stage, QStringLiteral("Refreshing library"));
    EXPECT_EQ(state()->status, ScanStatus::Complete);
    expectSessionsBalanced();
}

TEST_F(ScanControllerTest, AccessOutcomes)
{
    // The requests column counts the permission prompts sent to the host. An unsupported phone and
    // one with limited access are not asked, even though the call allows it; a denied one is asked
    // only when requestPermission is true.
    struct Case {
        const char* name;
        AccessMode mode;
        bool requestPermission;
        ScanStatus status;
        const char* message;
        int requests;
    };
    const Case cases[] = {
        {"unsupported", AccessMode::Unsupported, true, ScanStatus::Unsupported, nullptr, 0},
        {"denied after asking", AccessMode::Denied, true, ScanStatus::Denied,
         "Photo and video access was not granted. Allow access, or choose local documents in Settings.", 1},
        {"denied without asking", AccessMode::Denied, false, ScanStatus::Denied,
         "Photo and video access was not granted. Allow access, or choose local documents in Settings.", 0},
        {"limited", AccessMode::Limited, true, ScanStatus::Complete, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bntest::ScanFixture::TearDown();
        // host() ignores its options once a host exists, so without this reset every row would run
        // with the first row's access mode. The container goes too, so that no state of the last
        // controller carries over.
        host_.reset();
        container_.reset();
        photo(QStringLiteral("a.png"), 1);
        host({.access = c.mode});
        run(scan()->start(c.requestPermission));
        EXPECT_EQ(state()->status, c.status);
        EXPECT_EQ(state()->message.value_or(QString()), c.message ? QString::fromUtf8(c.message) : QString());
        EXPECT_EQ(host().callCount("requestAccess"), c.requests);
        expectSessionsBalanced();
    }
}

TEST_F(ScanControllerTest, PickedDocumentsWithoutMediaAccess)
{
    const QString doc = media() + QStringLiteral("/notes.txt");
    QFile file(doc);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello");
    file.close();
    host({.documents = {doc}, .access = AccessMode::Denied});
    // Picking only registers the document and reports the count; nothing is listed until a scan
    // runs. The status becomes Idle and not Denied, because there is now something to scan.
    run(scan()->pickDocuments());
    EXPECT_EQ(state()->status, ScanStatus::Idle);
    EXPECT_EQ(*state()->message,
              QStringLiteral("1 local document(s) available. 0 unsupported or inaccessible file(s) skipped. Photos and "
                             "videos should be scanned through media access. Scan to include these files."));
    // Media access is still denied and is not asked for here. The scan completes all the same,
    // with the picked document as its one item.
    run(scan()->start(false));
    ASSERT_EQ(state()->status, ScanStatus::Complete);
    ASSERT_EQ(state()->result->items().size(), 1u);
    EXPECT_TRUE(state()->result->items()[0].isDocument);
    expectSessionsBalanced();
}

TEST_F(ScanControllerTest, CancelledPickKeepsTheState)
{
    library();
    host();
    run(scan()->start());
    const auto result = state()->result;
    // The host was given no documents, so the pick comes back as cancelled. Only the message may
    // change: the finished scan stays on show.
    run(scan()->pickDocuments());
    EXPECT_EQ(state()->status, ScanStatus::Complete);
    EXPECT_EQ(state()->result, result);
    EXPECT_EQ(*state()->message, QStringLiteral("File selection cancelled."));
}

// Each scripted fault ends in its sentence, keeps what the rules keep and
// leaves no session open.
TEST_F(ScanControllerTest, FaultsEndInTheirMessages)
{
    // keepsPrevious set to false means only that the result is not compared. In the rows that
    // complete, the rescan has made a result of its own.
    struct Case {
        const char* name;
        Fault fault;
        ScanStatus status;
        const char* message;
        bool keepsPrevious;
    };
    // Two sentences for two phases: a failing access query stops the scan before it opens a
    // session and gives startFailed, while a failure from beginScan onwards gives runFailed.
    const char* runFailed = "The scan could not finish. Access or files may have changed. Try scanning again.";
    const char* startFailed = "The scan could not finish. Check access and try again. No files were deleted.";
    const Case cases[] = {
        {"page error", {.kind = Fault::Kind::Error, .method = "page"}, ScanStatus::Error, runFailed, true},
        {"page null", {.kind = Fault::Kind::NullReply, .method = "page"}, ScanStatus::Error, runFailed, true},
        {"page wrong shape", {.kind = Fault::Kind::WrongShape, .method = "page"}, ScanStatus::Error, runFailed, true},
        {"page not implemented",
         {.kind = Fault::Kind::NotImplemented, .method = "page"},
         ScanStatus::Error,
         runFailed,
         true},
        {"stuck cursor", {.kind = Fault::Kind::StuckCursor, .method = "page"}, ScanStatus::Error, runFailed, true},
        {"begin fails", {.kind = Fault::Kind::Error, .method = "beginScan"}, ScanStatus::Error, runFailed, true},
        {"documents fail", {.kind = Fault::Kind::Error, .method = "documents"}, ScanStatus::Error, runFailed, true},
        {"access fails",
         {.kind = Fault::Kind::Error, .method = "access", .times = 1},
         ScanStatus::Error,
         startFailed,
         false},
        {"access not implemented",
         {.kind = Fault::Kind::NotImplemented, .method = "access", .times = 1},
         ScanStatus::Error,
         startFailed,
         false},
        {"end fails", {.kind = Fault::Kind::Error, .method = "endScan"}, ScanStatus::Complete, nullptr, false},
        {"slow page",
         {.kind = Fault::Kind::Delay, .method = "page", .delayMs = 30, .times = 1},
         ScanStatus::Complete,
         nullptr,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh channel each time: a call still queued from the last case
        // must not reach this case's host.
        container_.reset();
        host_.reset();
        // The host gets messenger_ when it is built, and phoneOverrides() hands the same one to
        // the container. It must therefore be replaced while both are gone, or the two would sit
        // on different channels.
        messenger_ = engine::createMessenger();
        published.clear();
        library();
        host();
        // This scan runs before the fault is added, so that there is a good result for the faulty
        // rescan to keep or lose.
        run(scan()->start());
        const auto previous = state()->result;
        host().addFault(c.fault);
        run(scan()->start());
        EXPECT_EQ(state()->status, c.status);
        EXPECT_EQ(state()->message.value_or(QString()), c.message ? QString::fromUtf8(c.message) : QString());
        if (c.keepsPrevious) {
            EXPECT_EQ(state()->result, previous);
        }
        EXPECT_FALSE(scan()->isBusy());
        // The fault in this row hits the very call that closes a session, so the host's sessions
        // can't be expected to balance. The scan itself still completes without a message.
        if (c.fault.method != "endScan") {
            expectSessionsBalanced();
        }
    }
}

TEST_F(ScanControllerTest, BadItemsAreReadSafely)
{
    library();
    host({.pageSize = 1});  // one photo per page: each fault spoils one page's item
    host().addFault({.kind = Fault::Kind::EmptyUri, .method = "page", .times = 1});
    host().addFault({.kind = Fault::Kind::NegativeNumbers, .method = "page", .times = 1});
    host().addFault({.kind = Fault::Kind::NotANumber, .method = "page", .times = 1});
    run(scan()->start());
    ASSERT_EQ(state()->status, ScanStatus::Complete);
    // The empty uri and the NaN size: two items left out, the rest listed.
    EXPECT_EQ(*state()->message,
              QStringLiteral("2 item(s) were unavailable locally, inaccessible, or changed and were skipped."));
    // Two of the four files are left to check here. Negative numbers do not cost an item its place
    // in the list, but they must never come through as a size or date below zero.
    for (const auto& item : state()->result->items()) {
        EXPECT_GE(item.size, 0);
        EXPECT_GE(item.date, 0);
        EXPECT_FALSE(item.uri.isEmpty());
    }
    EXPECT_FALSE(state()->result->knownMediaBytes()) << "negative sizes read as unknown";
}

TEST_F(ScanControllerTest, CancelKeepsThePreviousResult)
{
    library();
    host({.pageSize = 1});
    run(scan()->start());
    const auto previous = state()->result;
    host().addFault({.kind = Fault::Kind::Delay, .method = "page", .delayMs = 20});
    auto running = scan()->start();
    // The first scan took four pages, three for the photos and one for the video. A fifth call
    // therefore shows that the rescan is reading, and the cancel lands in the middle of it.
    ASSERT_TRUE(bntest::spinUntil([&] { return host().callCount("page") > 4; }));
    scan()->cancel();
    // cancel() only asks for the stop. The run has to be waited for before the state is read,
    // because it is the run that ends the session.
    run(running);
    EXPECT_EQ(state()->status, ScanStatus::Cancelled);
    EXPECT_EQ(*state()->message, QStringLiteral("Scan cancelled. No files were deleted."));
    EXPECT_EQ(state()->result, previous);
    EXPECT_EQ(state()->result->lineage(), previous->lineage());
    EXPECT_EQ(host().callCount("cancelScan"), 1);
    expectSessionsBalanced();

    scan()->cancel();  // not scanning: nothing goes out
    // Gives a call that was sent by mistake the time to reach the host; without it the count could
    // be read too early and the check would pass for nothing.
    bntest::drainEvents();
    EXPECT_EQ(host().callCount("cancelScan"), 1);
}

TEST_F(ScanControllerTest, AccessChangeDropsTheResult)
{
    struct Case {
        AccessMode after;
        ScanStatus status;
    };
    // Either change drops the result, but the status differs: Denied leaves no media to read,
    // while Limited still allows a new scan and so ends Idle.
    for (const Case c : {Case{AccessMode::Denied, ScanStatus::Denied}, Case{AccessMode::Limited, ScanStatus::Idle}}) {
        host_.reset();
        container_.reset();
        library();
        host({.pageSize = 1});
        run(scan()->start());
        ASSERT_TRUE(scan()->savedScan());
        // The page count runs on over both scans. The first one used four pages, so the change
        // comes after page 6, the second page of the rescan, when a session is open and part of
        // the library is read.
        host().addFault(
            {.kind = Fault::Kind::AccessChange, .afterPage = host().callCount("page") + 2, .access = c.after});
        run(scan()->start());
        EXPECT_EQ(state()->status, c.status);
        // A failed page keeps the previous result, but a change of access must not: the old list
        // may name files the user no longer allows. The saved scan and the time of the last scan
        // go with it.
        EXPECT_FALSE(state()->result);
        EXPECT_EQ(*state()->message, QStringLiteral("Your photo access or selection changed. Scan again to review the "
                                                    "files you now allow."));
        EXPECT_FALSE(scan()->savedScan());
        EXPECT_FALSE(state()->lastScan);
        expectSessionsBalanced();
    }
}

TEST_F(ScanControllerTest, BusyRefusesASecondOperation)
{
    library();
    host().addFault({.kind = Fault::Kind::Delay, .method = "page", .delayMs = 20, .times = 1});
    auto first = scan()->start();
    ASSERT_TRUE(scan()->isBusy());
    // Taken after the first start, so that what that call published itself is not held against the
    // second.
    const auto count = published.size();
    auto second = scan()->start();
    // The refused call's future is ready without the event loop having run, so a caller that waits
    // on it is not held up by the scan in progress.
    EXPECT_TRUE(second.isReady());
    EXPECT_TRUE(scan()->manageAccess().isReady());
    EXPECT_EQ(published.size(), count) << "a refused start publishes nothing";
    run(first);
    expectSessionsBalanced();
}

TEST_F(ScanControllerTest, ProgressIsThrottled)
{
    // Numbers are padded to two digits, p00 to p39, so that the order by name is also the order by
    // number.
    for (int i = 0; i < 40; ++i)
        photo(QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0')), quint32(i));
    // The host must exist with this page size before the connection below is made, since later
    // calls of host() return this same object and ignore new options.
    host({.pageSize = 1});
    // Every page arrives 50 ms after the one before on the fake clock.
    QObject::connect(&host(), &phonesim::SimulatedPhoneHost::called, [this](const QString& method) {
        if (method == QLatin1String("page"))
            clock_->advance(50);
    });
    run(scan()->start());
    std::vector<std::shared_ptr<const bn::ScanState>> reading;
    for (const auto& s : published)
        if (s->stage == QLatin1String("Reading accessible photos and videos"))
            reading.push_back(s);
    // 41 reports (40 photos and the empty video page) over 2 s: one every 200 ms.
    EXPECT_GE(reading.size(), 9u);
    // 41 pages at 50 ms make 2050 ms, room for about ten reports after the first. The bounds leave
    // some play for where the steps fall, yet are far below the 41 of an unthrottled scan.
    EXPECT_LE(reading.size(), 12u);
    EXPECT_EQ(reading.front()->processed, 1) << "the first report is published at once";
    int recentChanges = 0;
    for (std::size_t i = 1; i < reading.size(); ++i) {
        EXPECT_LE(reading[i]->recent.size(), 6u);
        if (uris(reading[i]->recent) != uris(reading[i - 1]->recent))
            ++recentChanges;
    }
    // 2050 ms hold three full spans of 600 ms, so about three changes are expected. The lower
    // bound below catches a list that is never refreshed.
    EXPECT_LE(recentChanges, 4) << "the recent list changes about every 600 ms";
    EXPECT_GE(recentChanges, 2);
}

TEST_F(ScanControllerTest, ManageAccessAndSettings)
{
    library();
    host({.access = AccessMode::Limited});
    // The steps of this test share one controller, so each starts from the status the last one
    // left. The order matters: the Idle at the end also shows that a failure to open the settings
    // replaces the earlier Error.
    run(scan()->manageAccess());
    EXPECT_EQ(state()->status, ScanStatus::Idle);
    EXPECT_EQ(*state()->message, QStringLiteral("Access updated. Scan to refresh your results."));
    // Asked again and still refused: no "Access updated".
    host().setAccess(AccessMode::Denied);
    run(scan()->manageAccess());
    EXPECT_EQ(state()->status, ScanStatus::Denied);
    EXPECT_EQ(
        *state()->message,
        QStringLiteral("Photo and video access was not granted. Allow access, or choose local documents in Settings."));
    EXPECT_FALSE(state()->access.grantsAny());
    host().addFault({.kind = Fault::Kind::Error, .method = "requestAccess"});
    run(scan()->manageAccess());
    EXPECT_EQ(state()->status, ScanStatus::Error);
    EXPECT_EQ(*state()->message, QStringLiteral("Access could not be updated. You can change it in Android Settings."));
    host().addFault({.kind = Fault::Kind::NotImplemented, .method = "settings"});
    run(scan()->openSettings());
    EXPECT_EQ(state()->status, ScanStatus::Idle);
    EXPECT_EQ(*state()->message, QStringLiteral("Android settings could not be opened."));
}

}  // namespace

namespace {

// A controller that goes away in the middle of a scan or a check still ends
// the host session, and nothing touches it afterwards.
TEST_F(ScanControllerTest, DisposedMidRunStillEndsTheSessionAndTheRun)
{
    // Without a check the row interrupts a rescan; with one it interrupts that check, since
    // measureMany and thumbnail are calls a check makes.
    struct Case {
        const char* delayed;  // the call whose reply is still on its way
        std::optional<bn::CleanupCategory> check;
    };
    const Case cases[] = {{"beginScan", {}},
                          {"page", {}},
                          {"documents", {}},
                          {"measureMany", bn::CleanupCategory::Duplicates},
                          {"thumbnail", bn::CleanupCategory::Similar}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delayed);
        states_ = {};
        container_.reset();
        host_.reset();
        library();
        host({.pageSize = 1});
        // A full scan comes first because a check needs a result to work on. It also means that
        // the host has already seen some of these calls, hence the count taken before the delayed
        // run.
        run(scan()->start());
        host().addFault({.kind = Fault::Kind::Delay, .method = c.delayed, .delayMs = 20, .times = 1});
        const int before = host().callCount(c.delayed);
        const bn::Future<void> running = c.check ? scan()->analyze(*c.check) : scan()->start();
        ASSERT_TRUE(bntest::spinUntil([&] { return host().callCount(c.delayed) > before; }));
        states_ = {};
        // The reply is still on its way when the controller goes. The host stays alive, so it can
        // still receive the end of the session and its list of live tokens can become empty.
        container_.reset();
        EXPECT_TRUE(bntest::spinUntil([&] { return host().liveTokens().isEmpty(); }));
        // The caller still hears that the run ended.
        EXPECT_TRUE(bntest::spinUntil([&] { return running.isReady(); }));
        expectSessionsBalanced();
    }
}

}  // namespace

namespace {

// A store whose save always fails while clear and discardPending succeed, so that a failed save is
// the one storage problem the controller meets. It counts the saves to show that a failed one is
// not tried again.
class FailingCache : public bn::ScanCacheStore {
public:
    int saves = 0;
    bn::Future<void> save(const bn::SavedScan&) override
    {
        ++saves;
        return bn::Future<void>::ready(bn::Error::io(QStringLiteral("disk full")));
    }
    bn::Future<void> clear() override { return bn::Future<void>::ready(bn::ok()); }
    bn::Future<void> discardPending() override { return bn::Future<void>::ready(bn::ok()); }
};

TEST_F(ScanControllerTest, FailedSaveShowsItsTextAndTheSummaryIsRecorded)
{
    photo(QStringLiteral("a.png"), 1);
    photo(QStringLiteral("b.png"), 2);
    // One photo loses its uri and is skipped, which would give a message of its own. The run thus
    // has two things to report, and the test can tell which one is shown.
    host().addFault({.kind = Fault::Kind::EmptyUri, .method = "page", .times = 1});
    auto cache = std::make_shared<FailingCache>();
    // This must come before scan() is first used, because a container takes its overrides when it
    // is built. The test keeps its own pointer to the store to read the count afterwards.
    extraOverrides_.push_back(bn::scanCacheStoreProvider.overrideWithValue(std::shared_ptr<bn::ScanCacheStore>(cache)));
    run(scan()->start());
    EXPECT_EQ(state()->status, ScanStatus::Complete);
    EXPECT_EQ(*state()->message, QStringLiteral("Results are ready. Saving failed; refresh may be needed next time."))
        << "the save failure wins over the skipped count";
    EXPECT_EQ(cache->saves, 1);
    const auto data = container().read(bn::localDataProvider);
    ASSERT_EQ(data->history.size(), 1u);
    // Two photos less the skipped one. The history entry is written even though saving the result
    // failed.
    EXPECT_EQ(data->history[0].files, 1);
    expectSessionsBalanced();
}

}  // namespace
