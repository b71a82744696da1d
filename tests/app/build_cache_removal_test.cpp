// The build-cache controller: review, removal to the Trash or permanently,
// stopping a cleanup, and the session Undo.
#include <gtest/gtest.h>

#include "tests/app/build_cache_fixture.h"

namespace bntest {
namespace {

using bn::DesktopRemovalChoice;
using bn::FolderRemovalRefusal;

// These tests call the controller through caches(), let its queued work finish with waitIdle(),
// and then compare the published state() with what the fake gateway and the saved totals recorded.
// The three folders have different sizes, so a wrong order or a wrong sum shows up at once.
class BuildCacheRemovalTest : public BuildCacheFixture {
protected:
    // Built with home from the base fixture, which is ready because base classes are constructed
    // before these members. The sizes add up to 900 + 500 + 100 = 1500, the number the totals
    // checks use.
    bn::GeneratedFolder big = folder(home, "big/build", 900);
    bn::GeneratedFolder mid = folder(home, "mid/build", 500);
    bn::GeneratedFolder small = folder(home, "small/build", 100);

    // Selection comes after the load, one folder at a time. A failing ASSERT here leaves only this
    // helper, so the calling test would still go on.
    void loadThree()
    {
        loadWith({big, mid, small});
        for (const auto* f : {&big, &mid, &small})
            caches()->setSelected(f->path, true);
        ASSERT_EQ(state()->selected.size(), 3u);
    }
    // Waits for the whole cleanup to end, so it does not suit tests that hold removals in the
    // gateway; those make the same calls one by one.
    void removeAll(DesktopRemovalChoice choice)
    {
        ASSERT_EQ(caches()->prepareRemoval().size(), 3u);
        caches()->remove(choice);
        waitIdle();
    }
    // Read again from the current container on each call, so the numbers are a fresh copy even
    // after a test has rebuilt the container.
    bn::CleanupProgress totals() { return container->read(bn::localDataProvider)->cleanup; }
};

TEST_F(BuildCacheRemovalTest, TrashMovesRecordCleanupAndUndoBringsThemBackOldestFirst)
{
    loadThree();
    // Taken after the load, so the growth checked below can only come from the removal.
    const int readsBefore = storage->reads;
    removeAll(DesktopRemovalChoice::Trash);

    EXPECT_EQ(gateway->removed, (std::vector<std::string>{big.path, mid.path, small.path}));
    EXPECT_TRUE(state()->folders.empty());
    EXPECT_TRUE(state()->selected.empty());
    EXPECT_EQ(state()->message, "3 folders moved to Trash.");
    ASSERT_EQ(state()->undoRecords.size(), 3u);
    EXPECT_EQ(totals().trashedBytes, 1500);
    EXPECT_EQ(totals().trashedItems, 3);
    EXPECT_GT(storage->reads, readsBefore);
    // The stored scan is rewritten too, here as an empty list, so the removed folders do not
    // return from it on a later load.
    EXPECT_TRUE(gateway->saves.back().empty());
    EXPECT_TRUE(state()->removalStage.isEmpty());

    caches()->restore();
    waitIdle();
    // Each undo token is "undo:" plus the path. The expected order equals the removal order, so
    // the record made first is restored first.
    EXPECT_EQ(gateway->restores,
              (std::vector<std::string>{"undo:" + big.path, "undo:" + mid.path, "undo:" + small.path}));
    EXPECT_EQ(paths(), (std::vector<std::string>{big.path, mid.path, small.path}));
    EXPECT_TRUE(state()->selected.empty());  // not selected again
    EXPECT_TRUE(state()->undoRecords.empty());
    EXPECT_EQ(state()->message, "3 folders restored.");
    // Undo takes back what the removal added: 1500 bytes and 3 items go down to 0.
    EXPECT_EQ(totals().trashedBytes, 0);
    EXPECT_EQ(totals().trashedItems, 0);
    EXPECT_EQ(gateway->saves.back().size(), 3u);
}

TEST_F(BuildCacheRemovalTest, FailedRestoreKeepsItsRecordForLater)
{
    loadThree();
    removeAll(DesktopRemovalChoice::Trash);
    // One bad restore must not hold up the others: of three records, big and small come back and
    // only mid keeps its record, ready for another try.
    gateway->failingRestores = {"undo:" + mid.path};
    caches()->restore();
    waitIdle();
    EXPECT_EQ(state()->message, "2 folders restored. Some originals already exist or access changed.");
    ASSERT_EQ(state()->undoRecords.size(), 1u);
    EXPECT_EQ(state()->undoRecords[0].folder.path, mid.path);
    EXPECT_EQ(paths(), (std::vector<std::string>{big.path, small.path}));
}

// Emptied from the Trash elsewhere: said so, and nothing is left to undo.
TEST_F(BuildCacheRemovalTest, RestoreOfAFolderNoLongerInTheTrashSaysSoAndDropsIt)
{
    loadThree();
    removeAll(DesktopRemovalChoice::Trash);
    // Unlike a failed restore, this answer is final, so the record is dropped instead of being
    // kept for a retry.
    gateway->emptiedRestores = {"undo:" + mid.path};
    caches()->restore();
    waitIdle();
    EXPECT_EQ(state()->message, "2 folders restored. 1 folder is no longer in the Trash, so it cannot be put back.");
    EXPECT_TRUE(state()->undoRecords.empty());
    // Three items were added and two taken back. The folder that can no longer be restored still
    // counts as cleaned up.
    EXPECT_EQ(totals().trashedItems, 1);
}

TEST_F(BuildCacheRemovalTest, PerFolderOutcomesAreKeptAndSummed)
{
    loadThree();
    // Same path, new size and stamp: the controller puts this copy in place of the listed folder,
    // so the card goes from 500 to 777 bytes.
    auto fresh = mid;
    fresh.bytes = 777;
    fresh.stamp = "sig:2:777:5";
    gateway->removals[mid.path].outcome = FolderRemovalRefusal{
        "Changed since scan. Updated size shown. Close active builds and select again.", fresh, false};
    removeAll(DesktopRemovalChoice::Trash);

    EXPECT_EQ(state()->message, "2 folders moved to Trash. 1 not removed. See the details below.");
    ASSERT_EQ(state()->folders.size(), 1u);
    EXPECT_EQ(state()->folders[0].bytes, 777);  // the fresh size shows
    // A refusal that brings a fresh copy leaves the folder selectable. One without a copy blocks
    // it, as the "incomplete" case in the next test shows.
    EXPECT_TRUE(state()->selectable(state()->folders[0]));
    EXPECT_EQ(state()->errors.at(mid.path),
              "Changed since scan. Updated size shown. Close active builds and select again.");
}

TEST_F(BuildCacheRemovalTest, RefusalsAndHostErrorsTable)
{
    struct Case {
        const char* name;
        std::variant<std::string, FolderRemovalRefusal, bn::Error> outcome;
        QString message;
        QString cardText;  // empty: the folder left the list
        bool blocked;
    };
    // Host errors with the codes "access" and "busy" get fixed sentences and their own text "x" is
    // not shown. The "unavailable" error shows its own text, and an error that is not from the
    // host gets a general sentence. Of the folders that stay listed, only the refused one becomes
    // blocked; after an error the user may select and try again.
    const Case cases[] = {
        {"gone", FolderRemovalRefusal{"No longer available at this location.", std::nullopt, true},
         "0 folders moved to Trash. 1 no longer available; removed from the list.", "", false},
        {"incomplete", FolderRemovalRefusal{"Incomplete scan. Scan this location again.", std::nullopt, false},
         "0 folders moved to Trash. 1 not removed. See the details below.",
         "Incomplete scan. Scan this location again.", true},
        {"access", bn::Error::host("access", "x"), "0 folders moved to Trash. 1 not removed. See the details below.",
         "Permission denied. Check folder access.", false},
        {"busy", bn::Error::host("busy", "x"), "0 folders moved to Trash. 1 not removed. See the details below.",
         "Another operation is running. Try again when it finishes.", false},
        {"host", bn::Error::host("unavailable", "Contents or access changed."),
         "0 folders moved to Trash. 1 not removed. See the details below.", "Contents or access changed.", false},
        {"other", bn::Error::type("Bad reply"), "0 folders moved to Trash. 1 not removed. See the details below.",
         "Could not remove this folder. Check access and try again.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The gateway is replaced before the container is rebuilt, so each case runs with a new
        // controller and carries over no errors, blocks or undo records from the case before.
        gateway = std::make_shared<FakeBuildCacheGateway>();
        container.reset();
        makeContainer();
        loadWith({small});
        gateway->removals[small.path].outcome = c.outcome;
        caches()->setSelected(small.path, true);
        // Called without prepareRemoval(): remove() works from the current selection by itself.
        caches()->remove(DesktopRemovalChoice::Trash);
        waitIdle();
        EXPECT_EQ(state()->message, c.message);
        if (c.cardText.isEmpty()) {
            EXPECT_TRUE(state()->folders.empty());
            EXPECT_TRUE(state()->errors.empty());
        } else {
            ASSERT_EQ(state()->folders.size(), 1u);
            EXPECT_EQ(state()->errors.at(small.path), c.cardText);
            EXPECT_EQ(state()->blocked.count(small.path) != 0, c.blocked);
        }
        EXPECT_TRUE(state()->undoRecords.empty());
        EXPECT_EQ(totals().trashedItems, 0);
    }
}

TEST_F(BuildCacheRemovalTest, PermanentRemovalAddsNoUndoAndCountsAsRemoved)
{
    loadThree();
    removeAll(DesktopRemovalChoice::Permanent);
    EXPECT_EQ(gateway->permanentlyRemoved.size(), 3u);
    EXPECT_EQ(state()->message, "3 folders permanently deleted.");
    EXPECT_TRUE(state()->undoRecords.empty());
    // Permanent deletions have their own totals: 1500 bytes and 3 items are added here, while the
    // Trash totals stay at 0.
    EXPECT_EQ(totals().removedBytes, 1500);
    EXPECT_EQ(totals().removedItems, 3);
    EXPECT_EQ(totals().trashedItems, 0);
}

TEST_F(BuildCacheRemovalTest, StopDuringRemovalFinishesTheCurrentFolderAndKeepsTheRest)
{
    loadThree();
    // Must be set before remove(), so that the first removal waits in the gateway and the state in
    // the middle of a cleanup can be checked.
    gateway->holdRemovals = true;
    ASSERT_EQ(caches()->prepareRemoval().size(), 3u);
    caches()->remove(DesktopRemovalChoice::Trash);
    // Removal starts asynchronously, so the test waits for it. One held call is expected because
    // folders are handed over one after another.
    ASSERT_TRUE(spinUntil([&] { return gateway->held.size() == 1; }));
    EXPECT_EQ(state()->removalStage, "Moving folders to Trash");
    EXPECT_EQ(state()->currentPath, QString::fromStdString(big.path));
    EXPECT_EQ(state()->total, 3);
    EXPECT_TRUE(state()->removing());

    caches()->stop();
    // Only one release is given. If the controller went on to mid after the stop, that removal
    // would be held as well and the cleanup would not finish.
    gateway->releaseOne();
    waitIdle();
    EXPECT_EQ(gateway->removed, (std::vector<std::string>{big.path}));
    EXPECT_EQ(state()->message, "1 folders moved to Trash. Cleanup stopped; remaining folders were kept.");
    EXPECT_EQ(paths(), (std::vector<std::string>{mid.path, small.path}));
    EXPECT_EQ(state()->selected, (std::set<std::string>{mid.path, small.path}));  // still selected, untouched
    EXPECT_EQ(state()->processed, 1);
}

TEST_F(BuildCacheRemovalTest, BookkeepingErrorsDoNotHideCompletedRemovalsOrRestores)
{
    // Totals that reject both the addition (overflow) and the undo.
    initialData.cleanup.trashedBytes = std::numeric_limits<qint64>::max() - 10;
    initialData.cleanup.trashedItems = 1;
    // The starting totals have to be in place before the container is built.
    makeContainer();
    loadThree();
    const int readsBefore = storage->reads;
    removeAll(DesktopRemovalChoice::Trash);
    EXPECT_EQ(state()->message, "3 folders moved to Trash.");
    EXPECT_TRUE(state()->folders.empty());
    EXPECT_EQ(state()->undoRecords.size(), 3u);
    // The byte total has room for 10 more, so even the smallest folder, at 100 bytes, would
    // overflow it. The addition is refused as a whole, and the item count stays at 1 too.
    EXPECT_EQ(totals().trashedItems, 1);  // unchanged
    EXPECT_GT(storage->reads, readsBefore);

    caches()->restore();
    waitIdle();
    EXPECT_FALSE(state()->busy);
    EXPECT_EQ(state()->message, "3 folders restored.");
    EXPECT_EQ(paths().size(), 3u);
}

TEST_F(BuildCacheRemovalTest, UndoSurvivesPagesComingAndGoing)
{
    loadThree();
    {
        // The page closes after removeAll() has waited for the end, so there is no running cleanup
        // to stop. The undo records belong to the controller and not to the page.
        auto page = caches()->attachPage();
        removeAll(DesktopRemovalChoice::Trash);
    }  // the page closes
    auto secondPage = caches()->attachPage();
    // Loading again must leave the undo records of this session alone.
    caches()->load();  // what a new page does first
    waitIdle();
    ASSERT_EQ(state()->undoRecords.size(), 3u);
    caches()->restore();
    waitIdle();
    EXPECT_EQ(state()->message, "3 folders restored.");
}

TEST_F(BuildCacheRemovalTest, ClosingTheLastPageStopsARunningCleanup)
{
    loadThree();
    gateway->holdRemovals = true;
    // Held by pointer so that each page can be closed at a chosen moment. Both count as open
    // pages, whatever order they close in.
    auto shell = std::make_unique<bn::Subscription>(caches()->attachPage());
    auto pushed = std::make_unique<bn::Subscription>(caches()->attachPage());
    caches()->prepareRemoval();
    caches()->remove(DesktopRemovalChoice::Trash);
    ASSERT_TRUE(spinUntil([&] { return gateway->held.size() == 1; }));
    pushed.reset();
    EXPECT_FALSE(state()->stopRequested);  // another page still shows it
    shell.reset();
    // Closing the last page acts like stop(): the held folder is still finished, and the two after
    // it are not started.
    EXPECT_TRUE(state()->stopRequested);
    gateway->releaseOne();
    waitIdle();
    EXPECT_EQ(gateway->removed.size(), 1u);
    EXPECT_EQ(state()->undoRecords.size(), 1u);  // the result is kept for the next page
}

TEST_F(BuildCacheRemovalTest, SelectionRulesFilterAndPartlyInvalidSelections)
{
    auto xcode = folder(home, "ios/build", 300, "Xcode build");
    auto incomplete = folder(home, "half/build", 50, "Flutter build", false);
    loadWith({big, xcode, incomplete});

    caches()->setSelected(incomplete.path, true);  // incomplete folders cannot be ticked
    EXPECT_TRUE(state()->selected.empty());
    caches()->setSelected(big.path, true);
    caches()->setFilter("Flutter");
    EXPECT_TRUE(state()->selected.empty());  // a new chip clears the selection
    // The filter shows big and the incomplete folder and hides the Xcode one. Being shown does not
    // depend on being selectable.
    EXPECT_EQ(state()->shownFolders().size(), 2u);
    caches()->setSelected(big.path, true);
    caches()->setFilter("Flutter");  // the same chip changes nothing
    EXPECT_EQ(state()->selected.size(), 1u);
    EXPECT_EQ(state()->selectedBytes(), 900);
    caches()->setFilter("Xcode");
    EXPECT_EQ(state()->shownFolders().size(), 1u);

    // A selected folder that got blocked since is cut from the selection
    // before the removal is offered, instead of silently doing nothing.
    caches()->setSelected(xcode.path, true);
    // Without a fresh copy in the refusal the folder becomes blocked, which the next steps rely
    // on.
    gateway->removals[xcode.path].outcome = FolderRemovalRefusal{"Could not verify.", std::nullopt, false};
    caches()->remove(DesktopRemovalChoice::Trash);
    waitIdle();
    ASSERT_EQ(state()->blocked.count(xcode.path), 1u);
    caches()->setSelected(xcode.path, true);
    EXPECT_TRUE(state()->selected.empty());  // blocked: no tick
    caches()->setFilter("All");
    caches()->setSelected(big.path, true);
    // Works on a copy of the state, because setSelected() would refuse the blocked folder. With
    // big and xcode selected, only big is left as a target.
    auto current = *state();
    current.selected.insert(xcode.path);  // as if ticked before it was blocked
    EXPECT_EQ(current.removalTargets().size(), 1u);
}

}  // namespace
}  // namespace bntest
