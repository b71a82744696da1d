// Content hashing of library entries.
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include <fstream>

#include "host/src/library/ContentHash.h"
#include "library_fixture.h"

namespace {

using namespace library_test;
using bnhost::LibraryError;
using bnhost::library::ContentHasher;

// Drives the content hasher against real files in a temporary home. Each test scans a file into an
// entry, sends that entry back as the app would, and checks the digest or the error that comes
// out. The count of files read tells a cached digest from a fresh one. Hasher, scanner and test
// share the fixture's stop flag, so a test that sets it must clear it before expecting any other
// outcome.
class LibraryHashTest : public LibraryFixture {
protected:
    engine::Value entryOf(const std::string& path, bool app = false) { return rowOf(path, app); }
};

TEST_F(LibraryHashTest, DigestsAndTheCache)
{
    ContentHasher hasher(scanner());
    const std::string empty = home + "/Documents/empty";
    write(empty, "");
    EXPECT_EQ(hasher.hash(sent(entryOf(empty))), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    const std::string mib = home + "/Documents/mib";
    write(mib, std::string(1024 * 1024, 'a'));
    const engine::Value entry = entryOf(mib);
    const std::string digest = hasher.hash(sent(entry));
    EXPECT_EQ(digest, "9bc1b2a288b26af7257a36277ae3816a7d4f16e89c1e7e77d0a5c48bad62b360");
    // A baseline, since both files above have already been read; the checks below compare against
    // it.
    const std::int64_t reads = hasher.filesRead();
    EXPECT_EQ(hasher.hash(sent(entry)), digest);
    EXPECT_EQ(hasher.filesRead(), reads);  // unchanged: no read

    // A touched file moves its identity: the old entry no longer matches.
    ::chmod(mib.c_str(), 0640);
    EXPECT_EQ(libraryError([&] { hasher.hash(sent(entry)); }), LibraryError::revisionChanged);
    EXPECT_EQ(hasher.hash(sent(entryOf(mib))), digest);
    // One more read for two calls: the refused one read nothing, and the new identity missed the
    // cache although the content is the same.
    EXPECT_EQ(hasher.filesRead(), reads + 1);
}

TEST_F(LibraryHashTest, TheOldestOf512DigestsIsEvictedFirst)
{
    ContentHasher hasher(scanner());
    std::vector<engine::Value> entries;
    // The bound is inclusive to make one file too many: with room for 512, f0 to f512 are 513
    // digests, so storing the last pushes out f0.
    for (std::size_t i = 0; i <= ContentHasher::kCacheSize; ++i) {
        const std::string path = home + "/Documents/f" + std::to_string(i);
        write(path, std::to_string(i));
        entries.push_back(entryOf(path));
    }
    for (const engine::Value& e : entries)
        hasher.hash(sent(e));
    const std::int64_t reads = hasher.filesRead();
    hasher.hash(sent(entries.back()));
    EXPECT_EQ(hasher.filesRead(), reads);
    hasher.hash(sent(entries.front()));
    EXPECT_EQ(hasher.filesRead(), reads + 1);
}

TEST_F(LibraryHashTest, RefusedFiles)
{
    ContentHasher hasher(scanner());
    const std::string forked = home + "/Documents/forked";
    write(forked, "data");
    const engine::Value forkedEntry = entryOf(forked);
    // Not every file system takes extended attributes; where setting one fails, this part is
    // skipped.
    if (::lsetxattr(forked.c_str(), ContentHasher::kForkAttribute, "", 0, 0) == 0) {
        // An empty fork passes, a fork with data is refused.
        EXPECT_NO_THROW(hasher.hash(sent(entryOf(forked))));
        ASSERT_EQ(::lsetxattr(forked.c_str(), ContentHasher::kForkAttribute, "x", 1, 0), 0);
        // Scanned afresh, so that a stale revision cannot be the reason for the refusal.
        EXPECT_EQ(libraryError([&] { hasher.hash(sent(entryOf(forked))); }), LibraryError::resourceFork);
    }

    const std::string app = home + "/Applications/Tool.AppImage";
    makeApp(app);
    EXPECT_EQ(libraryError([&] { hasher.hash(sent(entryOf(app, true))); }), LibraryError::invalidFileType);

    // A file swapped for a link since the scan.
    const std::string swapped = home + "/Documents/swapped";
    write(swapped);
    // Scanned while still a regular file, so the entry knows nothing of the link.
    const engine::Value swappedEntry = entryOf(swapped);
    ::unlink(swapped.c_str());
    write(base + "/outside", "secret");
    link(base + "/outside", swapped);
    EXPECT_EQ(libraryError([&] { hasher.hash(sent(swappedEntry)); }), LibraryError::outsideScope);

    // Kept for last, because the flag stays set for the rest of the test.
    stop.set(true);
    write(home + "/Documents/s");
    EXPECT_EQ(libraryError([&] { hasher.hash(sent(entryOf(home + "/Documents/s"))); }), LibraryError::cancelled);
}

TEST_F(LibraryHashTest, AStopOrAGrowingFileDuringTheRead)
{
    const std::string big = home + "/Documents/big";
    constexpr std::int64_t kRead = ContentHasher::kReadSize;
    write(big, std::string(4 * kRead, 'b'));
    const engine::Value entry = entryOf(big);
    ContentHasher hasher(scanner());

    // A stop after the second of four reads ends the hash there.
    std::vector<std::int64_t> reads;
    // The callback gets the running total, not the size of the latest read.
    hasher.setAfterRead([&](std::int64_t bytesRead) {
        reads.push_back(bytesRead);
        if (bytesRead == 2 * kRead)
            stop.set(true);
    });
    EXPECT_EQ(libraryError([&] { hasher.hash(sent(entry)); }), LibraryError::cancelled);
    EXPECT_EQ(reads, (std::vector<std::int64_t>{kRead, 2 * kRead}));
    // Left set, the flag would cancel the next hash before it could notice the growth.
    stop.set(false);

    // The file grows after the first read: never a digest of what was read.
    hasher.setAfterRead([&](std::int64_t bytesRead) {
        // The temporary stream closes within this statement, so the added bytes are in the file
        // before the next read.
        if (bytesRead == kRead)
            std::ofstream(big, std::ios::app | std::ios::binary) << std::string(4096, 'g');
    });
    EXPECT_EQ(libraryError([&] { hasher.hash(sent(entry)); }), LibraryError::changedDuringRead);
    // Both failed attempts count, as the counter includes files whose digest was never finished.
    EXPECT_EQ(hasher.filesRead(), 2);
}

}  // namespace
