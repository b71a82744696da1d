// The build-cache controller: loading, access, scanning and scan requests.
#include <gtest/gtest.h>

#include "tests/app/build_cache_fixture.h"
#include "tests/app/folder_test_fixture.h"

namespace bntest {
namespace {

using bn::GeneratedFolder;

// Scans here run in two halves. A test calls scan(), waits until the runner has recorded the run,
// and then plays the walker by calling complete(), progress() or finish(). The wait matters
// because the walk starts asynchronously, and until then there is no run to answer.
class BuildCacheScanTest : public BuildCacheFixture {};

TEST_F(BuildCacheScanTest, FirstLoadTakesStoredFoldersAndDropsMissingAndUngrantedOnes)
{
    const auto kept = folder(home, "app/build", 500);
    const auto deleted = folder(home, "old/build", 300);
    // Lies outside the granted home folder, so it is dropped although nothing marks it as missing.
    const auto elsewhere = folder("/mnt/other", "proj/build", 900);
    // Set before the load, which checks the stored folders for existence.
    presence->missing = {deleted.path};
    loadWith({kept, deleted, elsewhere});

    EXPECT_EQ(paths(), (std::vector<std::string>{kept.path}));
    EXPECT_EQ(state()->scannedAt, now.addDays(-1));
    ASSERT_EQ(gateway->saves.size(), 1u);  // the stored scan loses the deleted folder
    // Three folders were stored. One is missing and one has no grant, so a single folder is
    // written back.
    EXPECT_EQ(gateway->saves[0].size(), 1u);
    EXPECT_TRUE(state()->message.isEmpty());

    // A later load checks the shown list, not the stored one, and saves nothing when all exist.
    gateway->setup.locations.push_back(location("g2", "/mnt/projects", "projects", false));
    caches()->load();
    waitIdle();
    EXPECT_EQ(paths(), (std::vector<std::string>{kept.path}));
    EXPECT_EQ(gateway->saves.size(), 1u);
    EXPECT_EQ(state()->message, "Some locations need access again. Open Folders to reconnect.");
}

TEST_F(BuildCacheScanTest, LoadFailuresTable)
{
    struct Case {
        bn::Error error;
        bool loaded;
        QString message;
    };
    // A host that does not offer the feature counts as loaded, with nothing to report. A real
    // failure leaves loaded false and tells the user to try again.
    const Case cases[] = {
        {bn::Error::notImplemented("No host"), true, ""},
        {bn::Error::host("unavailable", "Broken"), false, "Saved access could not be read. Try again."},
    };
    for (const auto& c : cases) {
        gateway = std::make_shared<FakeBuildCacheGateway>();
        // The error is set before the container is built and loaded, so the very first load meets
        // it.
        gateway->loadError = c.error;
        makeContainer();
        caches()->load();
        waitIdle();
        EXPECT_EQ(state()->loaded, c.loaded) << c.error.message.toStdString();
        EXPECT_EQ(state()->message, c.message);
    }
}

TEST_F(BuildCacheScanTest, ScanWithoutGrantAsksForTheHomeFolderFirst)
{
    makeContainer();
    caches()->load();
    waitIdle();

    // The panel is closed: the scan ends quietly.
    caches()->scan();
    waitIdle();
    // The recorded value is the argument that asks for the home folder. Closing the panel is not
    // an error, so no message appears and no walk starts.
    EXPECT_EQ(gateway->grants, (std::vector<bool>{true}));
    EXPECT_TRUE(runner->runs.empty());
    EXPECT_TRUE(state()->message.isEmpty());

    // The home folder is granted: loaded again, then walked.
    gateway->grantAnswer = std::optional<bn::FolderGrant>(location("g1", home, "developer"));
    caches()->scan();
    ASSERT_TRUE(spinUntil([&] { return !runner->runs.empty(); }));
    EXPECT_EQ(gateway->grants, (std::vector<bool>{true, true}));
    // The walk gets the location granted a moment ago, without a separate load() call by the test.
    ASSERT_EQ(runner->last().locations.size(), 1u);
    EXPECT_EQ(runner->last().locations[0].path, home);
    EXPECT_TRUE(state()->scanning);

    // Given smallest first on purpose: 10 then 90 bytes must come out as b before a.
    runner->complete({folder(home, "a/build", 10), folder(home, "b/build", 90)});
    waitIdle();
    EXPECT_EQ(paths(), (std::vector<std::string>{home + "/b/build", home + "/a/build"}));  // largest first
    EXPECT_EQ(state()->scannedAt, now);
    EXPECT_FALSE(state()->scanning);
    ASSERT_FALSE(gateway->saves.empty());
    EXPECT_EQ(gateway->saves.back().size(), 2u);
}

// Used both as the text the host reports and as the text expected on screen, so these tests also
// prove that it is passed on word for word.
const QString kSettingsNotice = QStringLiteral(
    "The settings file /home/ada/.config/BrightNook/settings.json could not be read, so saved access is not used; it "
    "was kept unchanged. Fix or remove it, then open BrightNook again.");

TEST_F(BuildCacheScanTest, GrantErrorsBecomeMessages)
{
    struct Case {
        bn::Error error;
        QString message;
        std::optional<QString> notice;  // what the host says about its settings file
    };
    // A "refused" error shows the host's own sentence, or a short fallback when that is empty. A
    // "denied" error gives way to the settings notice if there is one, while "refused" keeps its
    // sentence even then. An error that is not from the host gets a general text.
    const Case cases[] = {
        {bn::Error::host("refused", "The system denied access."), "The system denied access."},
        {bn::Error::host("refused", ""), "Access could not be saved."},
        {bn::Error::type("Bad reply"), "Access could not be saved. Try again."},
        {bn::Error::host("denied", "Access could not be saved. Please try again."),
         "Access could not be saved. Please try again."},
        // Refused because the settings file is unreadable: trying again cannot help.
        {bn::Error::host("denied", "Access could not be saved. Please try again."), kSettingsNotice, kSettingsNotice},
        {bn::Error::host("refused", "The system denied access."), "The system denied access.", kSettingsNotice},
    };
    for (const auto& c : cases) {
        gateway = std::make_shared<FakeBuildCacheGateway>();
        gateway->grantAnswer = c.error;
        gateway->setup.settingsNotice = c.notice;
        makeContainer();
        // Granted starts as true, so the check for false below also fails if the callback never
        // runs.
        bool answered = false, granted = true;
        // The result may be an error or a plain false. Both count as not granted, and value() is
        // read only after ok() has been checked.
        caches()->grant(false).then([&](const bn::Result<bool>& g) {
            answered = true;
            granted = g.ok() && g.value();
        });
        waitIdle();
        EXPECT_TRUE(answered);
        EXPECT_FALSE(granted);
        EXPECT_EQ(state()->message, c.message);
    }
}

TEST_F(BuildCacheScanTest, UnreadableSettingsNoticeFollowsEachReadOfTheGrants)
{
    gateway->setup.settingsNotice = kSettingsNotice;
    makeContainer();
    caches()->load();
    waitIdle();
    EXPECT_EQ(state()->settingsNotice, kSettingsNotice);
    EXPECT_TRUE(state()->locations.empty());

    // The scan reads the grants again, and with them the notice.
    gateway->setup.settingsNotice.reset();
    gateway->setup.locations = {location("g1", home, "developer")};
    caches()->scan();
    ASSERT_TRUE(spinUntil([&] { return !runner->runs.empty(); }));
    EXPECT_TRUE(state()->settingsNotice.isEmpty());
    // Ends the walk, since waitIdle() needs the running scan to finish.
    runner->complete({});
    waitIdle();
}

TEST_F(BuildCacheScanTest, KnownSettingsNoticeIsShownInsteadOfTheFolderPanel)
{
    gateway->setup.settingsNotice = kSettingsNotice;
    makeContainer();
    caches()->load();
    waitIdle();
    // There is no granted location here, which would normally open the folder panel. The known
    // notice takes its place, and the scan ends before any walk.
    caches()->scan();
    waitIdle();
    EXPECT_TRUE(gateway->grants.empty());  // the panel would only lead to a refusal
    EXPECT_TRUE(runner->runs.empty());
    EXPECT_EQ(state()->message, kSettingsNotice);
}

TEST_F(BuildCacheScanTest, ProgressShowsRecentPathsAndCount)
{
    loadWith({});
    caches()->scan();
    ASSERT_TRUE(spinUntil([&] { return !runner->runs.empty(); }));
    // The state is checked right after this call with no waiting, so progress has to reach it
    // directly. The order of the paths is kept.
    runner->progress({"/home/ada/p/build/x", "/home/ada/p/build"}, 41);
    EXPECT_EQ(state()->activity.paths, (QStringList{"/home/ada/p/build/x", "/home/ada/p/build"}));
    EXPECT_EQ(state()->activity.checked, 41);
    runner->complete({});
    waitIdle();
    EXPECT_TRUE(state()->folders.empty());
    // A walk that finds nothing is still a completed scan and gets its date.
    EXPECT_EQ(state()->scannedAt, now);
}

TEST_F(BuildCacheScanTest, SkippedLocationsKeepOtherResultsWithTheirSentence)
{
    loadWith({});
    caches()->scan();
    ASSERT_TRUE(spinUntil([&] { return !runner->runs.empty(); }));
    // The second argument lists what the walker skipped. The folder found elsewhere is still taken
    // into the list, and the skipped path only adds a message.
    runner->complete({folder(home, "a/build", 10)}, {home + "/Projects/huge"});
    waitIdle();
    EXPECT_EQ(paths().size(), 1u);
    EXPECT_EQ(state()->message,
              "Some project locations could not be fully reviewed. Check access or add a smaller project location.");
}

TEST_F(BuildCacheScanTest, StopDuringTheWalkKeepsThePreviousList)
{
    const auto previous = folder(home, "a/build", 70);
    loadWith({previous});
    // Both counters are taken after the load, so the checks at the end see only what the stopped
    // scan did: no save, but a new storage reading.
    const auto savesBefore = gateway->saves.size();
    const int readsBefore = storage->reads;
    caches()->setSelected(previous.path, true);

    caches()->scan();
    ASSERT_TRUE(spinUntil([&] { return !runner->runs.empty(); }));
    caches()->stop();
    EXPECT_TRUE(state()->stopRequested);
    // Stopping raises a flag shared with the walker and does not end the operation itself. The
    // controller stays busy until the walker answers.
    EXPECT_TRUE(*runner->last().cancelled);
    // The walker still delivers a folder after the stop. It must be thrown away, or a partial walk
    // would replace the complete earlier list.
    runner->complete({folder(home, "new/build", 1)});
    waitIdle();

    EXPECT_EQ(paths(), (std::vector<std::string>{previous.path}));
    EXPECT_EQ(state()->scannedAt, now.addDays(-1));
    EXPECT_EQ(gateway->saves.size(), savesBefore);
    EXPECT_TRUE(state()->selected.empty());  // the scan cleared it when it started
    EXPECT_EQ(state()->message, "Scan stopped. Your previous results are still available.");
    EXPECT_GT(storage->reads, readsBefore);
}

TEST_F(BuildCacheScanTest, AWalkThatCouldNotWalkAnythingKeepsAndDoesNotOverwriteThePreviousList)
{
    const auto previous = folder(home, "a/build", 70);
    loadWith({previous});
    const auto savesBefore = gateway->saves.size();

    caches()->scan();
    ASSERT_TRUE(spinUntil([&] { return !runner->runs.empty(); }));
    // The walk reports an ordinary end, but no start folder was walked. Taking its empty result
    // would wipe the list and the stored scan.
    runner->complete({}, {home + "/Developer", home + "/Projects"}, /*walked=*/0);
    waitIdle();

    EXPECT_EQ(paths(), (std::vector<std::string>{previous.path}));
    EXPECT_EQ(state()->scannedAt, now.addDays(-1));
    EXPECT_EQ(gateway->saves.size(), savesBefore);
    EXPECT_EQ(state()->message, "Scan could not finish. Check Folders and try again.");

    // One start folder walked and nothing found there: a real (empty) result.
    caches()->scan();
    // The runner keeps its earlier runs, so the second scan is recognised by a count of two.
    ASSERT_TRUE(spinUntil([&] { return runner->runs.size() == 2; }));
    runner->complete({}, {home + "/Projects"}, /*walked=*/1);
    waitIdle();
    EXPECT_TRUE(paths().empty());
    EXPECT_EQ(state()->scannedAt, now);
    // This time the empty list is real, so it replaces the old one, gets today's date and is saved
    // exactly once.
    EXPECT_EQ(gateway->saves.size(), savesBefore + 1);
}

TEST_F(BuildCacheScanTest, FailedWalkAndFailedSaveMessages)
{
    loadWith({folder(home, "a/build", 70)});
    caches()->scan();
    ASSERT_TRUE(spinUntil([&] { return !runner->runs.empty(); }));
    // A failure is reported through finish() with an outcome built by hand. The text "boom" stays
    // internal; the user sees the general sentence.
    bn::FolderScanOutcome failed;
    failed.status = bn::FolderScanOutcome::Status::Failed;
    failed.error = "boom";
    runner->finish(failed);
    waitIdle();
    EXPECT_EQ(state()->message, "Scan could not finish. Check Folders and try again.");
    EXPECT_EQ(paths().size(), 1u);

    // Set only now, so that the second scan walks normally and fails at the last step, the saving.
    gateway->saveError = bn::Error::host("unavailable", "No");
    caches()->scan();
    ASSERT_TRUE(spinUntil([&] { return runner->runs.size() == 2; }));
    runner->complete({folder(home, "b/build", 5), folder(home, "c/build", 6)});
    waitIdle();
    EXPECT_EQ(paths().size(), 2u);  // the new results stay on screen
    EXPECT_EQ(state()->message, "Results are ready, but could not be saved for next time.");
}

TEST_F(BuildCacheScanTest, ScanRequestsRunOncePerRaisedValueAndWaitWhileBusy)
{
    makeContainer();
    // Filled in after the container is built but before load(), which is when the grants are read.
    gateway->setup.locations = {location("g1", home, "developer")};

    // Raised before the first load finished: runs once, right after it.
    caches()->requestScan(1);
    EXPECT_TRUE(runner->runs.empty());
    caches()->load();
    ASSERT_TRUE(spinUntil([&] { return runner->runs.size() == 1; }));

    // Raised again while that scan runs: not lost, it runs when the first ends.
    caches()->requestScan(2);
    caches()->requestScan(2);  // the same value is one request
    EXPECT_EQ(runner->runs.size(), 1u);
    // Finishing the first walk is what lets the waiting request start. Value 2 was raised twice
    // but leads to one more run, so the count ends at 2.
    runner->complete({folder(home, "a/build", 1)});
    ASSERT_TRUE(spinUntil([&] { return runner->runs.size() == 2; }));
    runner->complete({folder(home, "a/build", 1)});
    waitIdle();
    EXPECT_EQ(runner->runs.size(), 2u);

    // An old value asks for nothing; a new one scans at once.
    caches()->requestScan(1);
    // Gives a wrongly queued scan the chance to start, so that the unchanged count means
    // something.
    drainEvents();
    EXPECT_EQ(runner->runs.size(), 2u);
    caches()->requestScan(3);
    ASSERT_TRUE(spinUntil([&] { return runner->runs.size() == 3; }));
    runner->complete({});
    waitIdle();
    EXPECT_EQ(state()->lastScanRequest, 3);
    EXPECT_FALSE(state()->scanPending);
}

TEST_F(BuildCacheScanTest, ScanRequestsMadeWhileTheFirstLoadFailsAreDropped)
{
    makeContainer();
    gateway->loadError = bn::Error::host("unavailable", "Broken");

    // One request raised while the first load runs (and fails), one after it.
    caches()->load();
    // Raised while the load is still running, so it is known to the controller when that load
    // fails.
    caches()->requestScan(1);
    waitIdle();
    ASSERT_FALSE(state()->loaded);
    caches()->requestScan(2);
    drainEvents();
    EXPECT_FALSE(state()->scanPending);

    // A later grant loads: neither request starts a scan by itself.
    gateway->loadError.reset();
    gateway->grantAnswer = std::optional<bn::FolderGrant>(location("g1", home, "developer"));
    // The grant also performs the load that failed before. A scan starting here would surprise the
    // user, who has only given access.
    caches()->grant(true);
    waitIdle();
    ASSERT_TRUE(state()->loaded);
    drainEvents(20);
    EXPECT_TRUE(runner->runs.empty());

    // The next raised value scans.
    caches()->requestScan(3);
    ASSERT_TRUE(spinUntil([&] { return runner->runs.size() == 1; }));
    runner->complete({});
    waitIdle();
}

TEST_F(BuildCacheScanTest, AnotherDesktopOperationHoldingTheLockDelaysRequestsAndDisablesControls)
{
    loadWith({});
    auto lock = container->notifier(bn::desktopOperationLockProvider);
    // Taken under another owner's name, so the controller sees the desktop as busy with work that
    // is not its own.
    auto lease = lock->tryAcquire("library");
    ASSERT_TRUE(lease);
    EXPECT_TRUE(state()->otherBusy);
    EXPECT_TRUE(state()->controlsBusy());

    // The two ways to ask differ: a direct scan() is turned away and forgotten, while
    // requestScan() stays pending. That is why a single run follows once the lock is free.
    caches()->scan();  // refused: nothing starts
    caches()->requestScan(1);
    drainEvents();
    EXPECT_TRUE(runner->runs.empty());
    EXPECT_TRUE(state()->scanPending);

    // Giving up the lease starts the pending scan without another call. The controller then holds
    // the lock itself until its scan is done.
    lease.reset();
    ASSERT_TRUE(spinUntil([&] { return runner->runs.size() == 1; }));
    EXPECT_FALSE(state()->otherBusy);
    EXPECT_TRUE(lock->heldBy(bn::BuildCacheController::kLockOwner));
    runner->complete({});
    waitIdle();
    EXPECT_FALSE(lock->held());
}

// The library scan that follows a folder scan, through the library seam.
class FakeLibrary : public bn::DesktopLibraryLink {
public:
    int storedLoads = 0;
    int scans = 0;
    int cancels = 0;
    // Empty while no library scan runs. The promise is kept here so that the test decides when the
    // scan ends.
    std::optional<bn::Promise<void>> pendingScan;
    void loadStored() override { ++storedLoads; }
    // The returned future finishes only through cancelScan(). A test that gets this far has to
    // stop the scan, or the controller stays busy.
    bn::Future<void> scanAfterFolders() override
    {
        ++scans;
        pendingScan.emplace();
        return pendingScan->future();
    }
    // Emptying pendingScan first means a second cancel finds nothing and cannot complete the same
    // promise twice. The completion is posted with later(), so it does not run inside the caller's
    // own stop.
    void cancelScan() override
    {
        ++cancels;
        if (auto scan = std::exchange(pendingScan, std::nullopt))
            later([scan] { scan->complete(bn::ok()); });
    }
    bn::Future<bool> grant(const std::string&, bool) override
    {
        bn::Promise<bool> granted;
        later([granted] { granted.complete(true); });
        return granted.future();
    }
    // Holds one watcher at a time; a second call would replace the first. Ending the subscription
    // clears it through this, so the library has to outlive the subscription.
    bn::Subscription watchGrants(std::function<void(const std::vector<bn::FolderGrant>&)> changed) override
    {
        grantsChanged = std::move(changed);
        return bn::Subscription([this] { grantsChanged = nullptr; });
    }
    std::function<void(const std::vector<bn::FolderGrant>&)> grantsChanged;
};

TEST_F(BuildCacheScanTest, LibraryScanFollowsTheFolderScanUnlessStopped)
{
    auto library = std::make_shared<FakeLibrary>();
    // The override must be passed when the container is built, ahead of the load, which already
    // calls the library once for its stored data.
    makeContainer({bn::desktopLibraryLinkProvider.overrideWithValue(library)});
    loadWith({});
    EXPECT_EQ(library->storedLoads, 1);

    caches()->scan();
    ASSERT_TRUE(spinUntil([&] { return !runner->runs.empty(); }));
    runner->complete({folder(home, "a/build", 1)});
    // The library scan begins only after the walk has delivered its folders. Until it ends, both
    // parts count as one busy operation.
    ASSERT_TRUE(spinUntil([&] { return library->scans == 1; }));
    EXPECT_TRUE(state()->busy);  // still one operation
    EXPECT_TRUE(state()->scanning);

    // Stop during the library scan keeps the new folder list (already saved).
    caches()->stop();
    waitIdle();
    EXPECT_EQ(library->cancels, 1);
    EXPECT_EQ(paths().size(), 1u);

    // Stopped during the walk: no library scan.
    caches()->scan();
    ASSERT_TRUE(spinUntil([&] { return runner->runs.size() == 2; }));
    caches()->stop();
    runner->complete({});
    waitIdle();
    // Still 1 from the first scan: a stop during the walk ends the whole operation before the
    // library's turn.
    EXPECT_EQ(library->scans, 1);
}

TEST_F(BuildCacheScanTest, RealWalkFindsFoldersAndALaterLoadDropsOnesDeletedOnDisk)
{
    FolderTree tree;
    tree.flutterProject("ws/app");
    // Five characters of content, which is the size of 5 bytes expected for the build folder
    // below.
    tree.file("ws/app/build/out.o", "12345");
    // Switches from the fakes to the real file system, and is set before the container is built.
    realFileSystem = true;
    gateway->setup.locations = {location("p1", tree.path("ws"), "projects")};
    makeContainer();
    caches()->load();
    waitIdle();
    caches()->scan();
    // The load before this left no scan date, so waiting for one as well as for idle proves that
    // the scan has delivered its result.
    ASSERT_TRUE(spinUntil([&] { return idle() && state()->scannedAt.has_value(); }));
    ASSERT_EQ(paths(), (std::vector<std::string>{tree.path("ws/app/build")}));
    EXPECT_EQ(state()->folders[0].bytes, 5);
    EXPECT_GT(state()->activity.checked, 0);

    // The file goes first, because rmdir() removes only empty directories.
    ASSERT_EQ(::unlink(tree.path("ws/app/build/out.o").c_str()), 0);
    ASSERT_EQ(::rmdir(tree.path("ws/app/build").c_str()), 0);
    const auto savesBefore = gateway->saves.size();
    caches()->load();
    waitIdle();
    EXPECT_TRUE(paths().empty());
    // Noticing the deletion also updates the stored scan, with one save.
    EXPECT_EQ(gateway->saves.size(), savesBefore + 1);
}

TEST_F(BuildCacheScanTest, ForgetRemovesTheGrantAndItsFolders)
{
    loadWith({folder(home, "a/build", 1)});
    caches()->scan();
    ASSERT_TRUE(spinUntil([&] { return !runner->runs.empty(); }));
    // The skipped path is there to produce a message, so the test can show that forgetting the
    // location clears it.
    runner->complete({folder(home, "a/build", 1)}, {home + "/Projects/huge"});
    waitIdle();
    ASSERT_FALSE(state()->message.isEmpty());
    // Prepares what the host will report once the grant is gone.
    gateway->setup.locations.clear();

    caches()->forget("g1");
    waitIdle();
    EXPECT_TRUE(state()->locations.empty());
    EXPECT_TRUE(state()->folders.empty());
    ASSERT_FALSE(gateway->saves.empty());
    EXPECT_TRUE(gateway->saves.back().empty());
    // Nothing said about the old list, and no date of a scan that shows nothing.
    EXPECT_TRUE(state()->message.isEmpty());
    EXPECT_FALSE(state()->scannedAt.has_value());

    // The next first scan, stopped, promises no previous results.
    gateway->setup.locations = {location("g2", home, "developer")};
    caches()->load();
    waitIdle();
    caches()->scan();
    ASSERT_TRUE(spinUntil([&] { return runner->runs.size() == 2; }));
    // There is no scan date and no list by now, so the message leaves out the sentence about
    // previous results that a stop with an earlier scan shows.
    caches()->stop();
    runner->complete({});
    waitIdle();
    EXPECT_EQ(state()->message, "Scan stopped.");
}

TEST_F(BuildCacheScanTest, FoldersWhoseNameCannotBeShownAreNamedInTheMessage)
{
    // The bytes FF and FE cannot occur in UTF-8, so each is shown as U+FFFD. In the literal, the
    // letter after the escape must not be a hex digit, or it would become part of the escape; j
    // and the slash are not.
    const std::string broken = home + "/pr\xFFj/build";
    const std::string broken2 = home + "/other\xFE/build";
    struct Case {
        std::vector<std::string> skipped;
        QString message;
    };
    // One such folder is named in full. Two give a count and the first of them as an example. When
    // an ordinary skipped location is among them, its sentence comes first and the name sentence
    // follows.
    const Case cases[] = {
        {{broken},
         QStringLiteral("Skipped \u201C/home/ada/pr\uFFFDj/build\u201D: its name cannot be shown. "
                        "Rename it to review it here.")},
        {{broken, broken2},
         QStringLiteral("Skipped 2 folders whose names cannot be shown, such as \u201C/home/ada/pr\uFFFDj/build\u201D. "
                        "Rename them to review them here.")},
        {{home + "/Projects/huge", broken},
         QStringLiteral("Some project locations could not be fully reviewed. Check access or add a smaller project "
                        "location. Skipped \u201C/home/ada/pr\uFFFDj/build\u201D: its name cannot be shown. Rename it "
                        "to review it here.")},
    };
    loadWith({});
    for (const Case& c : cases) {
        // The cases share one runner whose list of runs keeps growing, so each round waits for one
        // more than it started with.
        const auto runs = runner->runs.size();
        caches()->scan();
        ASSERT_TRUE(spinUntil([&] { return runner->runs.size() == runs + 1; }));
        runner->complete({folder(home, "a/build", 10)}, c.skipped);
        waitIdle();
        EXPECT_EQ(state()->message, c.message);
        // The folder found by the walk is listed whatever was skipped beside it.
        EXPECT_EQ(paths().size(), 1u);
    }
}

}  // namespace
}  // namespace bntest
