// Removing library entries and putting them back.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "host/src/folders/FreedesktopTrash.h"
#include "host/src/library/LibraryRemovals.h"
#include "library_fixture.h"
#include "tests/host/other_copy_locks.h"

namespace {

using namespace library_test;
using bnhost::LibraryError;
using protocol::LibraryRemoval;

// The tests take a row with rowOf, turn it into a request with removalOf and pass it to one
// removals object over the fixture's scanner. libraryError runs a step and gives back the error it
// failed with, or nothing when it went through, so one expectation covers both the refusal and its
// kind. Most steps then look at the disk too, because a refusal has to leave the files as they
// were.
class LibraryRemovalTest : public LibraryFixture {
protected:
    // Builds the hasher and the removals on first use and keeps them for the rest of the test, so
    // a token from trash() can be given to a later restore(). The Trash is made over the fixture's
    // data folder, which is why the tests look for items under data + "/Trash".
    bnhost::library::LibraryRemovals& removals()
    {
        if (!removals_) {
            hasher_ = std::make_unique<bnhost::library::ContentHasher>(scanner());
            removals_ = std::make_unique<bnhost::library::LibraryRemovals>(
                scanner(), *hasher_, bnhost::library::LibraryFileActions(bnhost::FreedesktopTrash(data)));
        }
        // The returned scanner is not used here. The call is made on every use, also when both
        // objects already exist.
        scanner();
        return *removals_;
    }
    LibraryRemoval request(const engine::Value& entry) { return removalOf(entry); }

    // Declared before removals_, which is given a reference to it: members are destroyed in
    // reverse order, so the hasher outlives its user.
    std::unique_ptr<bnhost::library::ContentHasher> hasher_;
    std::unique_ptr<bnhost::library::LibraryRemovals> removals_;
};

// One token goes through the whole test. A refused restore leaves it usable, a successful one uses
// it up.
TEST_F(LibraryRemovalTest, TrashAndRestoreNeverOverwrite)
{
    const std::string file = home + "/Documents/a.txt";
    write(file, "keep me");
    const std::string token = removals().trash(request(rowOf(file)));
    EXPECT_FALSE(exists(file));
    // The Trash keeps an item in two parts, the file under files/ and its record under info/. Both
    // must be there after a removal.
    EXPECT_TRUE(exists(data + "/Trash/files/a.txt"));
    EXPECT_TRUE(exists(data + "/Trash/info/a.txt.trashinfo"));

    // Something at the old place: conflict, the item stays in the Trash.
    write(file, "new");
    EXPECT_EQ(libraryError([&] { removals().restore(token); }), LibraryError::undoConflict);
    ::unlink(file.c_str());
    mkdirs(file);  // an empty folder is in the way too
    EXPECT_EQ(libraryError([&] { removals().restore(token); }), LibraryError::undoConflict);
    ::rmdir(file.c_str());

    // The place is free now, and the token refused twice above still works. The restore answers
    // with a fresh row for the file at its old path.
    const engine::Value restored = removals().restore(token).toValue();
    EXPECT_EQ(read(file), "keep me");
    EXPECT_EQ(at(restored, "path"), engine::Value(file));
    // The record leaves with the item, or the Trash would go on listing a file that it no longer
    // holds.
    EXPECT_FALSE(exists(data + "/Trash/info/a.txt.trashinfo"));
    // Used a second time, the token is refused like a conflict, and the restored file is in the
    // way besides.
    EXPECT_EQ(libraryError([&] { removals().restore(token); }), LibraryError::undoConflict);
    EXPECT_EQ(libraryError([&] { removals().restore(""); }), LibraryError::undoConflict);
}

// The grant is checked when the item comes back, not just when it left. The refusal keeps the item
// in the Trash, so the same token works once the folder is granted again.
TEST_F(LibraryRemovalTest, RestoreNeedsTheGrant)
{
    const std::string file = home + "/Documents/a.txt";
    write(file);
    const std::string token = removals().trash(request(rowOf(file)));
    grants.forget(home);
    EXPECT_EQ(libraryError([&] { removals().restore(token); }), LibraryError::undoConflict);
    grants.grant(home, "developer");
    EXPECT_NO_THROW(removals().restore(token));
}

// A request carries what the scan saw, and the disk may have moved on since. Three differences are
// tried, each with its own error: another file under the name, another folder on the way, and an
// entry whose own flags rule the removal out.
TEST_F(LibraryRemovalTest, ChangesBetweenScanAndRemovalTouchNothing)
{
    const std::string file = home + "/Documents/dir/a.txt";
    write(file, "one");
    // Taken before the swap, so it describes the first file while its path leads to the second.
    const engine::Value entry = rowOf(file);

    // Replaced by another file with the same name.
    ::unlink(file.c_str());
    // As long as the first text, three bytes, so the size cannot give the swap away.
    write(file, "two");
    EXPECT_EQ(libraryError([&] { removals().trash(request(entry)); }), LibraryError::revisionChanged);
    EXPECT_EQ(read(file), "two");

    // The parent folder swapped for a link to a folder outside.
    const engine::Value fresh = rowOf(file);
    mkdirs(base + "/outside");
    write(base + "/outside/a.txt", "outside");
    // The real folder moves out of the home and a link takes its name. The path in the entry reads
    // as before but now ends at outside/a.txt, so comparing path texts would not notice.
    std::filesystem::rename(home + "/Documents/dir", base + "/moved");
    link(base + "/outside", home + "/Documents/dir");
    EXPECT_EQ(libraryError([&] { removals().deletePermanently(request(fresh)); }), LibraryError::outsideScope);
    EXPECT_EQ(read(base + "/outside/a.txt"), "outside");

    // Not removable or not complete per the entry.
    write(home + "/Documents/b.txt");
    const engine::Value b = rowOf(home + "/Documents/b.txt");
    // One flag at a time is turned to false and the other values stay as scanned, so each refusal
    // comes from that flag alone.
    for (const char* flag : {"canTrash", "complete"}) {
        engine::Map map;
        for (const auto& [k, v] : *b.asMap())
            map.emplace_back(k, *k.asString() == flag ? engine::Value(false) : v);
        EXPECT_EQ(libraryError([&] { removals().trash(request(engine::Value(map))); }), LibraryError::changed) << flag;
    }
    EXPECT_TRUE(exists(home + "/Documents/b.txt"));
}

// The same entry is checked under different rules while the clock and the last use move.
// validated() returns the path when the rule holds and removes nothing, so the file can serve for
// all the checks.
TEST_F(LibraryRemovalTest, TheRuleThatOfferedTheItemMustStillHold)
{
    const std::string file = home + "/Documents/old.txt";
    write(file);
    // This sets the access and modification times but cannot set the birth time, which stays at
    // the moment of writing.
    setTimes(file, now - 400 * kDayMs, now - 400 * kDayMs);
    const engine::Value entry = rowOf(file);
    // After the entry, removalOf takes the age in days, the rule for items without a last use, and
    // the kept copy of a duplicate.
    auto aged = [&](std::int64_t days) { return removalOf(entry, days, {}, {}); };

    // The birth time is now (the file was just made), so no age rule holds.
    EXPECT_EQ(libraryError([&] { removals().validated(aged(30)); }), LibraryError::changed);
    // Moving the clock instead of the file makes the birth time 400 days old as well. From here on
    // the last use decides.
    now += 400 * kDayMs;
    lastUsed->times[file] = now - 100 * kDayMs;
    EXPECT_EQ(libraryError([&] { removals().validated(aged(45)); }), LibraryError::changed);  // not an offered value
    // Opened 100 days ago: the reason says so.
    EXPECT_EQ(libraryError([&] { removals().validated(aged(365)); }), LibraryError::openedSince);
    // 100 days without use is more than 90, so the rule holds, while 365 failed just above.
    EXPECT_EQ(removals().validated(aged(90)), file);
    // Without a last use the age rule fails even for 30 days: not knowing is not taken as long
    // ago. Such items have the rule below.
    lastUsed->times.erase(file);
    EXPECT_EQ(libraryError([&] { removals().validated(aged(30)); }), LibraryError::changed);  // never opened

    // "unknown": the item must still have no last use.
    EXPECT_EQ(removals().validated(removalOf(entry, {}, true, {})), file);
    // A last use that turns up after the scan breaks the rule for unknown items, and the error
    // says that the item was opened.
    lastUsed->times[file] = now - kDayMs;
    EXPECT_EQ(libraryError([&] { removals().validated(removalOf(entry, {}, true, {})); }), LibraryError::openedSince);

    // Deleted outside the app: no longer there, whatever the rule.
    ::unlink(file.c_str());
    // The last use set above still breaks this rule, yet the answer is vanished and not
    // openedSince: a missing file is reported ahead of the rule.
    EXPECT_EQ(libraryError([&] { removals().validated(removalOf(entry, {}, true, {})); }), LibraryError::vanished);
    EXPECT_EQ(libraryError([&] { removals().trash(request(entry)); }), LibraryError::vanished);
}

// Removing a duplicate is right only while another file with the same content stays. The three
// refusals are a file as its own keeper, a hard link to the same file, and a file with other
// content.
TEST_F(LibraryRemovalTest, ADuplicateNeedsAKeeperWithTheSameContentThatIsAnotherFile)
{
    write(home + "/Documents/a", "same");
    write(home + "/Documents/b", "same");
    write(home + "/Documents/c", "other");
    // A hard link has the same content by nature, but it is a second name of one file and not a
    // second copy.
    ASSERT_EQ(::link((home + "/Documents/a").c_str(), (home + "/Documents/hard").c_str()), 0);
    // The rows are read after linking, because a new link changes the link count and the change
    // time of a.
    const engine::Value a = rowOf(home + "/Documents/a"), b = rowOf(home + "/Documents/b");
    const engine::Value c = rowOf(home + "/Documents/c"), hard = rowOf(home + "/Documents/hard");
    const auto dup = [](const engine::Value& e, const engine::Value& k) { return removalOf(e, {}, {}, k); };
    EXPECT_EQ(libraryError([&] { removals().validated(dup(a, a)); }), LibraryError::changed);
    EXPECT_EQ(libraryError([&] { removals().validated(dup(hard, rowOf(home + "/Documents/a"))); }),
              LibraryError::changed);
    EXPECT_EQ(libraryError([&] { removals().validated(dup(c, b)); }), LibraryError::changed);

    removals().deletePermanently(dup(b, rowOf(home + "/Documents/a")));
    EXPECT_FALSE(exists(home + "/Documents/b"));
    EXPECT_EQ(read(home + "/Documents/a"), "same");
}

// The keeper is another file by what the disk says, not by the request's
// texts; a keeper that is not an entry map is refused, not ignored.
TEST_F(LibraryRemovalTest, TheKeeperIsToldByTheDiskAndMustBeAnEntry)
{
    // Everything offered as keeper below is either the same file as a or no entry at all, so
    // accepting it would lose the content.
    const std::string a = home + "/Documents/a";
    write(a, "only copy");
    ASSERT_EQ(::link(a.c_str(), (home + "/Documents/hard").c_str()), 0);
    // A bind mount shows the same file under a second path. Mounting may not be allowed where the
    // test runs; the command then fails and the bind mount case is left out.
    const bool bound = std::system(("mkdir -p '" + home + "/Desktop/seen' && mount --bind '" + home + "/Documents' '"
                                    + home + "/Desktop/seen' 2>/dev/null")
                                       .c_str())
                       == 0;
    if (bound)
        mounts.push_back(home + "/Desktop/seen");
    // Copies an entry and replaces the text of one field, which gives a row that claims something
    // the disk does not say.
    const auto withText = [](const engine::Value& entry, const char* name, const std::string& text) {
        engine::Map map;
        for (const auto& [k, v] : *entry.asMap())
            map.emplace_back(k, *k.asString() == name ? engine::Value(text) : v);
        return engine::Value(map);
    };
    struct Case {
        const char* name;
        std::optional<engine::Value> keeper;
    };
    // The first case names the same file but claims a different fileId. The list holds a real
    // entry and is still refused, because the keeper itself has to be a map.
    std::vector<Case> cases = {
        {"a hard link with another fileId text", withText(rowOf(home + "/Documents/hard"), "fileId", "1:2")},
        {"a text", engine::Value("a")},
        {"a list", engine::Value(engine::List{rowOf(home + "/Documents/hard")})},
    };
    if (bound)
        cases.push_back({"the file through a bind mount, another fileId text",
                         withText(rowOf(home + "/Desktop/seen/a"), "fileId", "1:2")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LibraryRemoval removal = removalOf(rowOf(a), {}, {}, c.keeper);
        EXPECT_EQ(libraryError([&] { removals().deletePermanently(removal); }), LibraryError::changed);
        EXPECT_EQ(read(a), "only copy");
    }
    // Decoding keeps a keeper of the wrong type instead of dropping it. Dropped, the request would
    // look like a plain removal and the checks above would have nothing to refuse.
    EXPECT_TRUE(
        protocol::LibraryRemoval::fromValue(engine::Value(engine::Map{{engine::Value("keeper"), engine::Value(7)}}))
            .keeper);
}

// A file made at the old name right after the item left (an autosave, a sync
// client) is someone else's: the removal still happened and says so, and the
// Undo keeps the new file.
TEST_F(LibraryRemovalTest, ANewFileAtTheOldNameAfterTheRemovalIsNoFailure)
{
    const std::string file = home + "/Documents/notes.txt";
    for (const bool toTrash : {true, false}) {
        SCOPED_TRACE(toTrash ? "trash" : "delete");
        // Whether the new file lands in the short time after the name comes free is a matter of
        // timing, so both ways of removal get 20 rounds.
        for (int round = 0; round < 20; ++round) {
            ::unlink(file.c_str());
            write(file, "reviewed");
            const engine::Value entry = rowOf(file);
            // Writes the file again as soon as its name is free.
            std::thread autosave([&] {
                // The number of tries is limited, so the thread ends and can be joined even when
                // the removal fails and the name stays taken.
                for (long n = 0; n < 50'000'000; ++n) {
                    // O_EXCL makes the open fail while the name exists. The thread therefore
                    // cannot write into the reviewed file, just create a new one after it has
                    // left.
                    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                    if (fd >= 0) {
                        EXPECT_EQ(::write(fd, "autosave", 8), 8);
                        ::close(fd);
                        break;
                    }
                }
            });
            std::string token;
            std::optional<LibraryError> error;
            if (toTrash)
                error = libraryError([&] { token = removals().trash(request(entry)); });
            else
                error = libraryError([&] { removals().deletePermanently(request(entry)); });
            // Joined before anything is checked: the new file is then completely written, and a
            // failed ASSERT cannot leave the test with a running thread.
            autosave.join();
            ASSERT_EQ(error, std::nullopt) << "round " << round;
            EXPECT_EQ(read(file), "autosave");
            if (toTrash) {
                EXPECT_EQ(read(data + "/Trash/files/notes.txt"), "reviewed");
                EXPECT_EQ(libraryError([&] { removals().restore(token); }), LibraryError::undoConflict);
                // Emptied so that the next round's item can take the plain name notes.txt in the
                // Trash again.
                std::filesystem::remove_all(data + "/Trash");
            }
        }
    }
}

// Two running copies each removing one of a duplicate pair, keeping the
// other: one removal waits for the other's turn, and the second finds its
// keeper gone. One copy always stays.
TEST_F(LibraryRemovalTest, TwoCopiesRemovingAPairCrosswiseKeepOneCopy)
{
    // The second copy has its own stop flag, scanner, hasher and removals, and shares the grants,
    // the clock, the last use source and the Trash folder with the first.
    bnhost::library::ScannerSettings settings;
    settings.nowMs = [this] { return now; };
    settings.running = [] { return std::vector<std::string>(); };
    settings.lastUsed = lastUsed;
    bnhost::LibraryStopFlag otherStop;
    bnhost::library::LibraryScanner otherScanner(grants, otherStop, settings);
    bnhost::library::ContentHasher otherHasher(otherScanner);
    bnhost::library::LibraryRemovals other(otherScanner, otherHasher,
                                           bnhost::library::LibraryFileActions(bnhost::FreedesktopTrash(data)));
    const std::string a = home + "/Documents/a", b = home + "/Documents/b";
    for (int round = 0; round < 40; ++round) {
        // The round number gives the pair new content each time, the same in both files.
        write(a, "same " + std::to_string(round));
        write(b, "same " + std::to_string(round));
        const engine::Value rowA = rowOf(a), rowB = rowOf(b);
        // This scanner is used directly, so the test calls beginOperation itself, before the
        // second thread starts.
        otherScanner.beginOperation();
        // Both threads wait here until the other has arrived, so that the two removals overlap as
        // far as possible.
        std::latch ready(2);
        std::thread second([&] {
            ready.arrive_and_wait();
            // The result is dropped on purpose, here and in the other removal: which of the two
            // wins is open.
            libraryError([&] { other.deletePermanently(removalOf(rowB, {}, {}, rowA)); });
        });
        ready.arrive_and_wait();
        libraryError([&] { removals().deletePermanently(removalOf(rowA, {}, {}, rowB)); });
        second.join();
        // If both could check their keeper before either deleted, each would find it present and
        // both files would go. One file left, or two, is accepted.
        ASSERT_TRUE(exists(a) || exists(b)) << "round " << round;
        ::unlink(a.c_str());
        ::unlink(b.c_str());
    }
}

// Another copy, whatever its data folder, holds the kept copy while it
// removes it: a removal of its twin waits, checks after it, and is refused.
TEST_F(LibraryRemovalTest, ARemovalWaitsForAnotherCopyThatHoldsItsKeptCopy)
{
    const std::string a = home + "/Documents/a", b = home + "/Documents/b";
    for (const bool toTrash : {true, false}) {
        SCOPED_TRACE(toTrash ? "trash" : "delete");
        write(a, "same");
        write(b, "same");
        const LibraryRemoval removeB = removalOf(rowOf(b), {}, {}, rowOf(a));
        // The descriptor stands for the other copy's hold on a, which lasts until it is closed.
        bn::fs::UniqueFd other = other_copy::lockAs(a);
        std::optional<LibraryError> error;
        // Runs on its own thread because it is expected to block until the hold on a ends.
        std::thread removal([&] {
            error = libraryError([&] {
                if (toTrash)
                    removals().trash(removeB);
                else
                    removals().deletePermanently(removeB);
            });
        });
        // Once the removal has opened the kept copy and waits for it, the
        // other copy deletes it and lets go.
        const bool waited = other_copy::eventually([&] { return other_copy::openCount(a) >= 2; });
        ::unlink(a.c_str());
        // Assigning an empty descriptor closes the held one. It has to come after the unlink, or
        // the removal could still find its keeper in place and go ahead.
        other = bn::fs::UniqueFd();
        removal.join();
        // Two open descriptors on a mean the holder's and the removal's. Without this check the
        // test could pass with a removal that started only after a was gone.
        EXPECT_TRUE(waited);
        EXPECT_EQ(error, LibraryError::changed);
        EXPECT_EQ(read(b), "same");
        ::unlink(b.c_str());
    }
}

// An application takes the same path through trash and restore as a file, with two more reasons to
// refuse: it is running, or it was replaced since the scan.
TEST_F(LibraryRemovalTest, AnApplicationGoesToTheTrashAndComesBackUnlessItRuns)
{
    const std::string app = home + "/Applications/Tool.AppImage";
    makeApp(app, 4096);
    const engine::Value entry = rowOf(app, true);

    // Started since the scan: kept.
    running = {app};
    EXPECT_EQ(libraryError([&] { removals().trash(request(entry)); }), LibraryError::outsideScope);
    running.clear();

    const std::string token = removals().trash(request(entry));
    EXPECT_FALSE(exists(app));
    EXPECT_EQ(read(data + "/Trash/files/Tool.AppImage"), appImageBytes(4096));
    const engine::Value restored = removals().restore(token).toValue();
    EXPECT_EQ(read(app), appImageBytes(4096));
    // The row after the restore is again an application row, measured at its full 4096 bytes.
    EXPECT_EQ(at(restored, "app"), engine::Value(true));
    EXPECT_EQ(at(restored, "bytes"), engine::Value(4096));

    // Replaced by an update since the scan: kept.
    const engine::Value updated = rowOf(app, true);
    makeApp(app, 8192);
    EXPECT_EQ(libraryError([&] { removals().deletePermanently(request(updated)); }), LibraryError::revisionChanged);
    // With a fresh row the same application is deleted, so the refusal above came from the
    // outdated row.
    removals().deletePermanently(request(rowOf(app, true)));
    EXPECT_FALSE(exists(app));
}

TEST_F(LibraryRemovalTest, WithoutBirthTimesAnOldFileCanBeRemovedAsNotOpenedRecently)
{
    // The file system without birth times has to be mounted, which may not be allowed here; the
    // test is then skipped, not failed.
    if (!mountRamfs(home + "/Documents"))
        GTEST_SKIP() << "mounting a ramfs is not allowed here";
    const std::string file = home + "/Documents/old.txt";
    write(file);
    setTimes(file, now - 400 * kDayMs, now - 400 * kDayMs);
    lastUsed->times[file] = now - 100 * kDayMs;
    const engine::Value entry = rowOf(file);
    // The clock is not moved here. With no birth time to speak against it, a modification 400 days
    // ago and a last use 100 days ago satisfy the 90 day rule.
    EXPECT_EQ(removals().validated(removalOf(entry, 90, {}, {})), file);
}

}  // namespace
