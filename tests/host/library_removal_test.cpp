// Removing library entries and putting them back.
#include <gtest/gtest.h>

#include "host/src/folders/FreedesktopTrash.h"
#include "host/src/library/LibraryRemovals.h"
#include "library_fixture.h"

namespace {

using namespace library_test;
using bnhost::LibraryError;
using protocol::LibraryRemoval;

class LibraryRemovalTest : public LibraryFixture {
protected:
    bnhost::library::LibraryRemovals& removals()
    {
        if (!removals_) {
            hasher_ = std::make_unique<bnhost::library::ContentHasher>(scanner());
            removals_ = std::make_unique<bnhost::library::LibraryRemovals>(
                scanner(), *hasher_, bnhost::library::LibraryFileActions(bnhost::FreedesktopTrash(data)));
        }
        scanner();
        return *removals_;
    }
    LibraryRemoval request(const engine::Value& entry) { return LibraryRemoval{entry, {}, {}, {}}; }

    std::unique_ptr<bnhost::library::ContentHasher> hasher_;
    std::unique_ptr<bnhost::library::LibraryRemovals> removals_;
};

TEST_F(LibraryRemovalTest, TrashAndRestoreNeverOverwrite)
{
    const std::string file = home + "/Documents/a.txt";
    write(file, "keep me");
    const std::string token = removals().trash(request(rowOf(file)));
    EXPECT_FALSE(exists(file));
    EXPECT_TRUE(exists(data + "/Trash/files/a.txt"));
    EXPECT_TRUE(exists(data + "/Trash/info/a.txt.trashinfo"));

    // Something at the old place: conflict, the item stays in the Trash.
    write(file, "new");
    EXPECT_EQ(libraryError([&] { removals().restore(token); }), LibraryError::undoConflict);
    ::unlink(file.c_str());
    mkdirs(file);  // an empty folder is in the way too
    EXPECT_EQ(libraryError([&] { removals().restore(token); }), LibraryError::undoConflict);
    ::rmdir(file.c_str());

    const engine::Value restored = removals().restore(token);
    EXPECT_EQ(read(file), "keep me");
    EXPECT_EQ(at(restored, "path"), engine::Value(file));
    EXPECT_FALSE(exists(data + "/Trash/info/a.txt.trashinfo"));
    EXPECT_EQ(libraryError([&] { removals().restore(token); }), LibraryError::undoConflict);
    EXPECT_EQ(libraryError([&] { removals().restore(""); }), LibraryError::undoConflict);
}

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

TEST_F(LibraryRemovalTest, ChangesBetweenScanAndRemovalTouchNothing)
{
    const std::string file = home + "/Documents/dir/a.txt";
    write(file, "one");
    const engine::Value entry = rowOf(file);

    // Replaced by another file with the same name.
    ::unlink(file.c_str());
    write(file, "two");
    EXPECT_EQ(libraryError([&] { removals().trash(request(entry)); }), LibraryError::revisionChanged);
    EXPECT_EQ(read(file), "two");

    // The parent folder swapped for a link to a folder outside.
    const engine::Value fresh = rowOf(file);
    mkdirs(base + "/outside");
    write(base + "/outside/a.txt", "outside");
    std::filesystem::rename(home + "/Documents/dir", base + "/moved");
    link(base + "/outside", home + "/Documents/dir");
    EXPECT_EQ(libraryError([&] { removals().deletePermanently(request(fresh)); }), LibraryError::outsideScope);
    EXPECT_EQ(read(base + "/outside/a.txt"), "outside");

    // Not removable or not complete per the entry.
    write(home + "/Documents/b.txt");
    const engine::Value b = rowOf(home + "/Documents/b.txt");
    for (const char* flag : {"canTrash", "complete"}) {
        engine::Map map;
        for (const auto& [k, v] : *b.asMap())
            map.emplace_back(k, *k.asString() == flag ? engine::Value(false) : v);
        EXPECT_EQ(libraryError([&] { removals().trash(request(engine::Value(map))); }), LibraryError::changed) << flag;
    }
    EXPECT_TRUE(exists(home + "/Documents/b.txt"));
}

TEST_F(LibraryRemovalTest, TheRuleThatOfferedTheItemMustStillHold)
{
    const std::string file = home + "/Documents/old.txt";
    write(file);
    setTimes(file, now - 400 * kDayMs, now - 400 * kDayMs);
    const engine::Value entry = rowOf(file);
    auto aged = [&](std::int64_t days) { return LibraryRemoval{entry, days, {}, {}}; };

    // The birth time is now (the file was just made), so no age rule holds.
    EXPECT_EQ(libraryError([&] { removals().validated(aged(30)); }), LibraryError::changed);
    now += 400 * kDayMs;
    lastUsed->times[file] = now - 100 * kDayMs;
    EXPECT_EQ(libraryError([&] { removals().validated(aged(45)); }), LibraryError::changed);   // not an offered value
    EXPECT_EQ(libraryError([&] { removals().validated(aged(365)); }), LibraryError::changed);  // opened 100 days ago
    EXPECT_EQ(removals().validated(aged(90)), file);
    lastUsed->times.erase(file);
    EXPECT_EQ(libraryError([&] { removals().validated(aged(30)); }), LibraryError::changed);  // never opened

    // "unknown": the item must still have no last use.
    EXPECT_EQ(removals().validated(LibraryRemoval{entry, {}, true, {}}), file);
    lastUsed->times[file] = now - kDayMs;
    EXPECT_EQ(libraryError([&] { removals().validated(LibraryRemoval{entry, {}, true, {}}); }), LibraryError::changed);
}

TEST_F(LibraryRemovalTest, ADuplicateNeedsAKeeperWithTheSameContentThatIsAnotherFile)
{
    write(home + "/Documents/a", "same");
    write(home + "/Documents/b", "same");
    write(home + "/Documents/c", "other");
    ASSERT_EQ(::link((home + "/Documents/a").c_str(), (home + "/Documents/hard").c_str()), 0);
    const engine::Value a = rowOf(home + "/Documents/a"), b = rowOf(home + "/Documents/b");
    const engine::Value c = rowOf(home + "/Documents/c"), hard = rowOf(home + "/Documents/hard");
    const auto dup = [](const engine::Value& e, const engine::Value& k) { return LibraryRemoval{e, {}, {}, k}; };
    EXPECT_EQ(libraryError([&] { removals().validated(dup(a, a)); }), LibraryError::changed);
    EXPECT_EQ(libraryError([&] { removals().validated(dup(hard, rowOf(home + "/Documents/a"))); }),
              LibraryError::changed);
    EXPECT_EQ(libraryError([&] { removals().validated(dup(c, b)); }), LibraryError::changed);

    removals().deletePermanently(dup(b, rowOf(home + "/Documents/a")));
    EXPECT_FALSE(exists(home + "/Documents/b"));
    EXPECT_EQ(read(home + "/Documents/a"), "same");
}

TEST_F(LibraryRemovalTest, AnApplicationIsMeasuredAgainAndRemovedWhole)
{
    const std::string app = home + "/Applications/Tool.app";
    makeApp(app);
    const engine::Value entry = rowOf(app, true);
    write(app + "/Contents/Resources/added");
    EXPECT_EQ(libraryError([&] { removals().deletePermanently(request(entry)); }), LibraryError::changed);
    EXPECT_TRUE(exists(app + "/Contents/Resources/added"));

    removals().deletePermanently(request(rowOf(app, true)));
    EXPECT_FALSE(exists(app));
}

}  // namespace
