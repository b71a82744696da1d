// Content hashing of library entries.
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "host/src/library/ContentHash.h"
#include "library_fixture.h"

namespace {

using namespace library_test;
using bnhost::LibraryError;
using bnhost::library::ContentHasher;

class LibraryHashTest : public LibraryFixture {
protected:
    engine::Value entryOf(const std::string& path, bool app = false) { return rowOf(path, app); }
};

TEST_F(LibraryHashTest, DigestsAndTheCache)
{
    ContentHasher hasher(scanner());
    const std::string empty = home + "/Documents/empty";
    write(empty, "");
    EXPECT_EQ(hasher.hash(entryOf(empty)), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    const std::string mib = home + "/Documents/mib";
    write(mib, std::string(1024 * 1024, 'a'));
    const engine::Value entry = entryOf(mib);
    const std::string digest = hasher.hash(entry);
    EXPECT_EQ(digest, "9bc1b2a288b26af7257a36277ae3816a7d4f16e89c1e7e77d0a5c48bad62b360");
    const std::int64_t reads = hasher.filesRead();
    EXPECT_EQ(hasher.hash(entry), digest);
    EXPECT_EQ(hasher.filesRead(), reads);  // unchanged: no read

    // A touched file moves its identity: the old entry no longer matches.
    ::chmod(mib.c_str(), 0640);
    EXPECT_EQ(libraryError([&] { hasher.hash(entry); }), LibraryError::revisionChanged);
    EXPECT_EQ(hasher.hash(entryOf(mib)), digest);
    EXPECT_EQ(hasher.filesRead(), reads + 1);
}

TEST_F(LibraryHashTest, TheOldestOf512DigestsIsEvictedFirst)
{
    ContentHasher hasher(scanner());
    std::vector<engine::Value> entries;
    for (std::size_t i = 0; i <= ContentHasher::kCacheSize; ++i) {
        const std::string path = home + "/Documents/f" + std::to_string(i);
        write(path, std::to_string(i));
        entries.push_back(entryOf(path));
    }
    for (const engine::Value& e : entries)
        hasher.hash(e);
    const std::int64_t reads = hasher.filesRead();
    hasher.hash(entries.back());
    EXPECT_EQ(hasher.filesRead(), reads);
    hasher.hash(entries.front());
    EXPECT_EQ(hasher.filesRead(), reads + 1);
}

TEST_F(LibraryHashTest, RefusedFiles)
{
    ContentHasher hasher(scanner());
    const std::string forked = home + "/Documents/forked";
    write(forked, "data");
    const engine::Value forkedEntry = entryOf(forked);
    if (::lsetxattr(forked.c_str(), ContentHasher::kForkAttribute, "", 0, 0) == 0) {
        // An empty fork passes, a fork with data is refused.
        EXPECT_NO_THROW(hasher.hash(entryOf(forked)));
        ASSERT_EQ(::lsetxattr(forked.c_str(), ContentHasher::kForkAttribute, "x", 1, 0), 0);
        EXPECT_EQ(libraryError([&] { hasher.hash(entryOf(forked)); }), LibraryError::resourceFork);
    }

    const std::string app = home + "/Applications/Tool.app";
    makeApp(app);
    EXPECT_EQ(libraryError([&] { hasher.hash(entryOf(app, true)); }), LibraryError::invalidFileType);

    // A file swapped for a link since the scan.
    const std::string swapped = home + "/Documents/swapped";
    write(swapped);
    const engine::Value swappedEntry = entryOf(swapped);
    ::unlink(swapped.c_str());
    write(base + "/outside", "secret");
    link(base + "/outside", swapped);
    EXPECT_EQ(libraryError([&] { hasher.hash(swappedEntry); }), LibraryError::outsideScope);

    stop.set(true);
    write(home + "/Documents/s");
    EXPECT_EQ(libraryError([&] { hasher.hash(entryOf(home + "/Documents/s")); }), LibraryError::cancelled);
}

TEST_F(LibraryHashTest, AStopOrAGrowingFileDuringTheRead)
{
    const std::string big = home + "/Documents/big";
    write(big, std::string(64 * 1024 * 1024, 'b'));
    const engine::Value entry = entryOf(big);
    ContentHasher hasher(scanner());

    std::atomic<bool> done = false;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stop.set(true);
        done = true;
    });
    const auto stopped = libraryError([&] { hasher.hash(entry); });
    stopper.join();
    EXPECT_EQ(stopped, LibraryError::cancelled);
    stop.set(false);

    std::thread grower([&] {
        std::ofstream out(big, std::ios::app | std::ios::binary);
        for (int i = 0; i < 200 && !done.load(); ++i) {
            out << std::string(4096, 'g') << std::flush;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    done = false;
    const auto grown = libraryError([&] { hasher.hash(entry); });
    done = true;
    grower.join();
    // The file changed under the read (or just before it): never a digest.
    ASSERT_TRUE(grown.has_value());
    EXPECT_TRUE(*grown == LibraryError::changedDuringRead || *grown == LibraryError::revisionChanged
                || *grown == LibraryError::descriptorChanged);
}

}  // namespace
