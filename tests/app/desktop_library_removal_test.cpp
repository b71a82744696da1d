// Removal of reviewed library items and the Undo of this run's Trash moves.
#include <gtest/gtest.h>

#include <QLocale>

#include "tests/app/desktop_library_fakes.h"

namespace {

using namespace bntest;
using bn::DuplicateGroup;
using bn::Error;

class LibraryRemovalTest : public LibraryFixture {
protected:
    // Runs before each test body, so the flag is in place before a test first asks for the
    // library.
    void SetUp() override { initialData.loaded = true; }
};

TEST_F(LibraryRemovalTest, RefusalsBeforeAnyWork)
{
    const auto a = libraryEntry("a", 4), b = libraryEntry("b", 4), c = libraryEntry("c", 4), d = libraryEntry("d", 4);
    // One entry may not be moved to the Trash and the next was not fully measured. Either is
    // enough to refuse a selection.
    const auto locked = changed(libraryEntry("locked", 4), [](auto& e) { e.canTrash = false; });
    const auto partial = changed(libraryEntry("partial", 4), [](auto& e) { e.complete = false; });
    holding(libraryScan({a, b, c, d, locked, partial}, {{a->path, b->path}}, true));
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        bool duplicates;
        QString message;
    };
    // One bad item refuses the whole selection, so "a" stays too when it is chosen along with the
    // locked entry. Choosing both files of the only group would leave no copy, and "c" is in no
    // group at all. The last row repeats one path 1,001 times, so the limit applies to the list as
    // given, not to distinct files.
    const Case cases[] = {
        {"not trashable", {a->path, locked->path}, false, ""},
        {"measured in part", {partial->path}, false, ""},
        {"not in the scan", {docPath("gone")}, false, ""},
        {"whole group", {a->path, b->path}, true, "Keep at least one file in each duplicate group."},
        {"no group", {c->path}, true, "Compare these files again before removing duplicates."},
        {"too many", std::vector<std::string>(1001, a->path), false, "Select up to 1,000 items per cleanup."},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        // The cases share one library. That works because a refusal changes nothing: no item is
        // sent, no host operation is begun, and all six entries stay.
        await(library()->trash(cs.paths, {.duplicates = cs.duplicates}));
        EXPECT_TRUE(gateway->removed.empty());
        EXPECT_EQ(gateway->begins, 0);
        EXPECT_EQ(state()->message, cs.message);
        EXPECT_EQ(state()->scan->entries().size(), 6u);
    }
}

TEST_F(LibraryRemovalTest, AThousandItemsAreWorkedInOrderAndRecorded)
{
    std::vector<bn::EntryPtr> entries;
    std::vector<std::string> paths;
    // Exactly 1,000 items, the largest selection that is still accepted.
    for (int i = 0; i < 1000; ++i) {
        entries.push_back(libraryEntry("f" + std::to_string(i), 10));
        paths.push_back(entries.back()->path);
    }
    holding(libraryScan(entries));
    // A default-built QLocale takes the current default. It is put back below so that the change
    // does not leak into other tests.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));  // counts with thousands separators
    // Not awaited yet: the stage and the option to cancel must already be set when the call
    // returns.
    auto removing = library()->trash(paths);
    EXPECT_EQ(state()->stage, "Moving selections to Trash");
    EXPECT_TRUE(state()->cancellable());
    await(removing);
    // The items are sent one by one in the order they were selected.
    EXPECT_EQ(gateway->removed, paths);
    EXPECT_EQ(state()->message, "1,000 moved to Trash.");
    QLocale::setDefault(previous);
    EXPECT_TRUE(state()->scan->entries().empty());
    // The scan saved last is the very object the state shows, not an equal copy.
    EXPECT_EQ(gateway->saves.back(), state()->scan);
    EXPECT_EQ(localData().cleanup.trashedItems, 1000);
    // 1,000 items of 10 bytes each.
    EXPECT_EQ(localData().cleanup.trashedBytes, 10000);
    EXPECT_EQ(storage->reads, 2) << "the storage numbers are read again";
    EXPECT_TRUE(state()->canUndo);
}

// A folder panel closed without a choice leaves the outcome of the last
// removal as it was: its sentence, its review and its Undo.
TEST_F(LibraryRemovalTest, AClosedFolderPanelKeepsTheLastOutcome)
{
    const auto a = libraryEntry("a", 10);
    holding(libraryScan({a}));
    await(library()->trash({a->path}, {.scope = "large"}));
    // Holds on to the state as it was, so the checks below compare two states and not one with
    // itself.
    const auto before = state();
    ASSERT_TRUE(before->canUndo);
    gateway->grantAnswer = false;
    // Not awaited, so that the message can be checked while the panel is still open and again
    // after it closes.
    auto closed = library()->grant("files", true);
    EXPECT_EQ(state()->message, before->message) << "while the panel is open";
    await(closed);
    EXPECT_FALSE(state()->busy);
    EXPECT_EQ(state()->message, before->message);
    EXPECT_EQ(state()->messageScope, before->messageScope);
    EXPECT_TRUE(state()->canUndoIn("large"));
}

TEST_F(LibraryRemovalTest, DuplicatesGoWithTheirKeeperAndReviewsWithTheirFilter)
{
    const auto a = libraryEntry("a", 4), b = libraryEntry("b", 4), c = libraryEntry("c", 4);
    holding(libraryScan({a, b, c}, {{a->path, b->path, c->path}}, true));
    // "a" and "c" go, so "b" is the file that stays and is sent as the keeper with both removals.
    await(library()->trash({a->path, c->path}, {.duplicates = true}));
    ASSERT_EQ(gateway->terms.size(), 2u);
    for (const auto& t : gateway->terms) {
        ASSERT_TRUE(t.keeper);
        EXPECT_EQ(t.keeper->path, b->path);
        EXPECT_FALSE(t.days);
        EXPECT_FALSE(t.unknown);
    }
    EXPECT_EQ(pathsOf(state()->scan), std::vector<std::string>{b->path});
    // A group with a single file left is no longer a group.
    EXPECT_TRUE(state()->scan->groups().empty());

    // A review by age sends its number of days and no keeper, the reverse of the duplicate removal
    // above.
    await(library()->deletePermanently({b->path}, {.days = 90}));
    EXPECT_EQ(gateway->terms.back().days, 90);
    EXPECT_FALSE(gateway->terms.back().keeper);
    EXPECT_EQ(state()->message, "1 permanently deleted.");
    // Permanent deletions have a counter of their own; the two files moved to the Trash before are
    // not in it.
    EXPECT_EQ(localData().cleanup.removedItems, 1);
}

TEST_F(LibraryRemovalTest, FailuresAreKeptWithTheirReasonsAndNothingIsRecordedWhenNothingMoved)
{
    const auto a = libraryEntry("a", 4), b = libraryEntry("b", 4), c = libraryEntry("c", 4);
    holding(libraryScan({a, b, c}));
    // Three kinds of failure: a host error with a text, a host error without one, and a reply that
    // could not be read. The first text is shown as it is, the second gets a general sentence, and
    // the third never shows its internal wording.
    gateway->removalErrors = {{a->path, Error::host("changed", "This item changed since the scan.")},
                              {b->path, Error::host("unavailable", "")},
                              {c->path, Error::type("bad reply")}};
    await(library()->trash({a->path, b->path, c->path}));
    EXPECT_EQ(state()->message, "Nothing was moved to Trash. 3 items were kept; see Items kept for why.");
    const std::vector<bn::DesktopLibraryFailure> expected{
        {a->path, "This item changed since the scan."},
        {b->path, "Could not move this item. Try your file manager."},
        {c->path, "Item changed or access is unavailable. Try your file manager or refresh the scan."}};
    // Compared as a list, so the failures must also keep the order of the selection.
    EXPECT_EQ(state()->failures, expected);
    EXPECT_EQ(state()->scan->entries().size(), 3u);
    EXPECT_EQ(localData().cleanup.trashedItems, 0);
    EXPECT_FALSE(state()->canUndo);
}

TEST_F(LibraryRemovalTest, StopKeepsTheRestAndABusyHostEndsTheRun)
{
    std::vector<bn::EntryPtr> entries;
    std::vector<std::string> paths;
    for (const char* n : {"a", "b", "c", "d"}) {
        entries.push_back(libraryEntry(n, 1));
        paths.push_back(entries.back()->path);
    }
    holding(libraryScan(entries));
    // Stop is pressed while the second item is being removed. That item is still finished, so two
    // are moved and the check before the third ends the run.
    gateway->onRemove = [&](const std::string& path) {
        if (path == paths[1])
            library()->cancel();
    };
    await(library()->trash(paths));
    // Cleared so that the next run is ended by the busy answer and not by another stop.
    gateway->onRemove = nullptr;
    EXPECT_EQ(gateway->removed.size(), 2u);
    EXPECT_EQ(state()->message, "2 moved to Trash. Cleanup stopped; remaining items were kept.");

    // The fake records an attempt even when it refuses it, so the count goes from 2 to 3. The
    // fourth item is neither sent nor listed as a failure.
    gateway->removalErrors[paths[2]] = Error::host("busy", "Finish the current operation first.");
    await(library()->trash({paths[2], paths[3]}));
    EXPECT_EQ(gateway->removed.size(), 3u) << "the item after a busy answer is not sent";
    EXPECT_EQ(state()->failures.size(), 1u);
}

TEST_F(LibraryRemovalTest, UndoRestoresNewestFirstAndKeepsWhatCouldNotComeBack)
{
    const auto a = libraryEntry("a", 4), b = libraryEntry("b", 4), c = libraryEntry("c", 4), d = libraryEntry("d", 4);
    holding(libraryScan({a, b, c, d}, {}, true));
    // "d" is moved and counted like the others, but its empty token means that Undo has nothing to
    // restore it by.
    gateway->emptyTokens = {d->path};
    await(library()->trash({a->path}));
    await(library()->trash({b->path, c->path, d->path}));
    EXPECT_EQ(localData().cleanup.trashedItems, 4);
    // The fake's tokens are "undo:" followed by the path, which lets a test choose the item that
    // fails.
    gateway->failingRestores = {"undo:" + b->path};

    auto undoing = library()->undo();
    EXPECT_EQ(state()->stage, "Restoring files");
    EXPECT_FALSE(state()->cancellable());
    await(undoing);
    // Without a scope Undo covers both removals. It goes back through the second one first, then
    // the first.
    EXPECT_EQ(gateway->restores, (std::vector<std::string>{"undo:" + c->path, "undo:" + b->path, "undo:" + a->path}))
        << "newest first; an empty token left nothing to undo";
    EXPECT_EQ(state()->message,
              "2 restored. Compare again to include restored files. Some originals already exist or access changed.");
    // Restored files are added in the order they came back. "b" failed and "d" had no token, so
    // neither is there.
    EXPECT_EQ(pathsOf(state()->scan), (std::vector<std::string>{c->path, a->path}));
    EXPECT_FALSE(state()->scan->duplicatesChecked());
    // Four items were moved and two came back, which leaves 2 items and 16 - 8 = 8 bytes.
    EXPECT_EQ(localData().cleanup.trashedItems, 2);
    EXPECT_EQ(localData().cleanup.trashedBytes, 8);
    // The token of "b" is kept after its failure, so the next Undo can try it again.
    EXPECT_TRUE(state()->canUndo);

    gateway->failingRestores.clear();
    // "b" is the one token left. The scan had already lost its compared flag, and this message has
    // no sentence about comparing.
    await(library()->undo());
    EXPECT_EQ(state()->message, "1 restored.");
    EXPECT_FALSE(state()->canUndo);
}

// Emptied from the Trash elsewhere: the reason, not a conflict, and the
// token goes (no later Undo could bring the item back).
TEST_F(LibraryRemovalTest, UndoOfAnItemNoLongerInTheTrashSaysSoAndDropsIt)
{
    const auto a = libraryEntry("a", 4), b = libraryEntry("b", 4), c = libraryEntry("c", 4);
    holding(libraryScan({a, b, c}));
    await(library()->trash({a->path, b->path, c->path}));
    // Two of the three were emptied from the Trash in the meantime, which is a different answer
    // from a restore that fails and may work later.
    gateway->emptiedRestores = {"undo:" + a->path, "undo:" + b->path};
    await(library()->undo());
    EXPECT_EQ(state()->message, "1 restored. 2 items are no longer in the Trash, so they cannot be put back.");
    EXPECT_FALSE(state()->canUndo);
    // Just the restored item is taken off the count: 3 - 1 = 2. The other two did leave the
    // library.
    EXPECT_EQ(localData().cleanup.trashedItems, 2);
}

// Part of a cleanup removed keeps "could not be removed completely"; nothing
// removed says so instead.
TEST_F(LibraryRemovalTest, ACleanupThatRemovedNothingSaysSo)
{
    const auto a = libraryEntry("a", 4), b = libraryEntry("b", 4), c = libraryEntry("c", 4);
    holding(libraryScan({a, b, c}));
    gateway->removalErrors = {
        {a->path, Error::host("changed", "This item was opened since the scan, so it was kept.")},
        {b->path, Error::host("changed", "This item was opened since the scan, so it was kept.")}};
    await(library()->deletePermanently({a->path, b->path, c->path}));
    EXPECT_EQ(state()->message, "1 permanently deleted. 2 could not be removed completely.");
    // "c" is already gone from the first run. Trying "a" alone gives a run in which nothing
    // succeeds, which must get the other sentence.
    gateway->removalErrors[a->path] = Error::host("changed", "This item is no longer there.");
    await(library()->deletePermanently({a->path}));
    EXPECT_EQ(state()->message, "Nothing was deleted. 1 item was kept; see Items kept for why.");
}

TEST_F(LibraryRemovalTest, UndoOfAReviewRestoresOnlyItsOwnMovesAndReportsThere)
{
    const auto a = libraryEntry("a", 4), b = libraryEntry("b", 4), c = libraryEntry("c", 4);
    holding(libraryScan({a, b, c}, {}, true));
    // Both scopes are of the same category and differ in the second argument alone, so messages
    // and Undo must be kept apart by the whole scope.
    const QString large = bn::library_scope::of(bn::DesktopLibraryCategory::Large);
    const QString downloads = bn::library_scope::of(bn::DesktopLibraryCategory::Large, true);
    await(library()->trash({a->path}, {.scope = large}));
    EXPECT_EQ(state()->messageScope, large);
    EXPECT_TRUE(state()->showsMessageIn(large));
    EXPECT_FALSE(state()->showsMessageIn(downloads));
    EXPECT_FALSE(state()->showsMessageIn(bn::library_scope::whole));
    await(library()->trash({b->path}, {.scope = downloads}));
    // The scopes are listed in the order of the moves, oldest first.
    EXPECT_EQ(state()->undoScopes, (std::vector<QString>{large, downloads}));
    EXPECT_TRUE(state()->canUndoIn(large));

    // "b" was moved later, yet it is passed over because it belongs to the other scope and stays
    // available for Undo there.
    await(library()->undo(large));
    EXPECT_EQ(gateway->restores, std::vector<std::string>{"undo:" + a->path});
    EXPECT_EQ(state()->message, "1 restored.") << "no Compare button on this review to point at";
    EXPECT_FALSE(state()->scan->duplicatesChecked()) << "the file came back changed";
    EXPECT_EQ(state()->messageScope, large);
    EXPECT_FALSE(state()->canUndoIn(large));
    EXPECT_TRUE(state()->canUndoIn(downloads));

    // An outcome of the whole library shows everywhere.
    gateway->walk = bn::Error::host("failed", "The walk failed.");
    await(library()->scan());
    EXPECT_TRUE(state()->messageScope.isEmpty());
    EXPECT_TRUE(state()->showsMessageIn(large) && state()->showsMessageIn(bn::library_scope::whole));
}

TEST_F(LibraryRemovalTest, UndoPutsUnchangedCopiesBackIntoTheirGroups)
{
    const auto a = libraryEntry("a", 4), b = libraryEntry("b", 4), c = libraryEntry("c", 4);
    const auto d = libraryEntry("d", 9), e = libraryEntry("e", 9);
    const QString duplicates = bn::library_scope::of(bn::DesktopLibraryCategory::Duplicates);
    // The Trash gives an item a new change time: only its stamp differs.
    auto movedBack = [](const bn::EntryPtr& entry) { return *changed(entry, [](auto& x) { x.stamp = "back"; }); };
    // Groups come back in the order Undo restores their files, newest first.
    struct Case {
        const char* name;
        bool cChanged;
        std::vector<DuplicateGroup> groups;
        bool compared;
        QString message;
    };
    // In the second case "c" comes back with another modification time. It still counts as
    // restored, but it stays out of its group and the scan is no longer fully compared.
    const Case cases[] = {
        {"all unchanged", false, {{d->path, e->path}, {a->path, b->path, c->path}}, true, "3 restored."},
        {"one edited in the Trash",
         true,
         {{d->path, e->path}, {a->path, b->path}},
         false,
         "3 restored. Compare again to include restored files."},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        // Each case loads a fresh scan with both groups, so what the case before it left behind
        // does not matter.
        gateway->setup.scan = libraryScan({a, b, c, d, e}, {{a->path, b->path, c->path}, {d->path, e->path}}, true);
        gateway->setup.locations = {location("g1", "/home/ada", "developer")};
        await(library()->load(true));
        gateway->restoredEntries = {{b->path, movedBack(b)}, {e->path, movedBack(e)}, {c->path, movedBack(c)}};
        // One minute later is enough for the file to count as edited.
        if (cs.cChanged)
            gateway->restoredEntries[c->path].modified = c->modified.addSecs(60);
        // One file of each group stays, "a" and "d", so both groups vanish until Undo finds the
        // copies that belong with them.
        await(library()->trash({b->path, c->path, e->path}, {.duplicates = true, .scope = duplicates}));
        EXPECT_TRUE(state()->scan->groups().empty());

        // The restores run "e", "c", "b", so the group of "d" and "e" is put back first. Within a
        // group the paths are in name order, although "c" came back before "b".
        await(library()->undo(duplicates));
        EXPECT_EQ(state()->scan->groups(), cs.groups);
        EXPECT_EQ(state()->scan->duplicatesChecked(), cs.compared);
        EXPECT_EQ(state()->message, cs.message);
        EXPECT_EQ(gateway->saves.back()->groups(), cs.groups) << "the saved index has them too";
    }
}

}  // namespace
