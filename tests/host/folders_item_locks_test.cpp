// The locks a removal holds on its item and kept copy: every item locked
// until the value goes, taken in device and inode order whatever order they
// are asked in, and refused when an item is not at its path once locked.
#include <sys/file.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "base/FileIdentity.h"
#include "host/src/folders/ItemLocks.h"
#include "tests/host/folders_fixture.h"
#include "tests/host/other_copy_locks.h"

namespace {

using bnhost::FolderError;
using bnhost::FolderResult;
using bnhost::ItemLocks;
using other_copy::eventually;
using other_copy::held;
using other_copy::lockAs;
using other_copy::openCount;

class ItemLocksTest : public folders_test::TempHome {
protected:
    static ino_t inodeOf(const std::string& path) { return bn::fs::identityAt(AT_FDCWD, path)->ino; }
};

TEST_F(ItemLocksTest, HoldsEveryItemUntilReleased)
{
    write(home + "/a.txt");
    mkdirs(home + "/App.AppDir");
    ::link((home + "/a.txt").c_str(), (home + "/a-link.txt").c_str());
    {
        // A file, a folder, and a second name of the file, which is locked once.
        FolderResult<ItemLocks> locks = ItemLocks::take({home + "/a.txt", home + "/App.AppDir", home + "/a-link.txt"});
        ASSERT_TRUE(bnhost::succeeded(locks));
        EXPECT_EQ(std::get<ItemLocks>(locks).count(), 2u);
        EXPECT_TRUE(held(home + "/a.txt"));
        EXPECT_TRUE(held(home + "/App.AppDir"));
    }
    EXPECT_FALSE(held(home + "/a.txt"));
    EXPECT_FALSE(held(home + "/App.AppDir"));
}

TEST_F(ItemLocksTest, LocksInDeviceAndInodeOrderWhateverTheOrderAsked)
{
    write(home + "/a.txt");
    write(home + "/b.txt");
    std::string low = home + "/a.txt", high = home + "/b.txt";
    if (inodeOf(low) > inodeOf(high))
        std::swap(low, high);
    // Another copy holds the later item: the earlier one is locked first and
    // held while the later one is waited for, so two copies asking for the
    // pair in opposite orders never hold one each.
    bn::fs::UniqueFd other = lockAs(high);
    std::optional<FolderResult<ItemLocks>> taken;
    std::atomic<bool> done{false};
    std::thread taker([&] {
        taken = ItemLocks::take({high, low});
        done = true;
    });
    const bool lowFirst = eventually([&] { return held(low); });
    EXPECT_TRUE(lowFirst);
    EXPECT_FALSE(done);
    other = bn::fs::UniqueFd();
    taker.join();
    ASSERT_TRUE(taken && bnhost::succeeded(*taken));
    EXPECT_EQ(std::get<ItemLocks>(*taken).count(), 2u);
    EXPECT_TRUE(held(high));
}

TEST_F(ItemLocksTest, AnItemRemovedOrReplacedWhileWaitedForIsRefused)
{
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "removed");
        const std::string item = home + "/keep.txt";
        write(item, "kept copy");
        bn::fs::UniqueFd other = lockAs(item);
        std::optional<FolderResult<ItemLocks>> taken;
        std::thread taker([&] { taken = ItemLocks::take({item}); });
        // The other copy removes the item (or puts a new file in its place)
        // once this one has opened it and waits.
        ASSERT_TRUE(eventually([&] { return openCount(item) >= 2; }));
        if (replaced) {
            write(home + "/new.txt", "kept copy");
            std::filesystem::rename(home + "/new.txt", item);
        } else {
            std::filesystem::remove(item);
        }
        other = bn::fs::UniqueFd();
        taker.join();
        ASSERT_TRUE(taken);
        EXPECT_EQ(bnhost::failureOf(*taken) ? *bnhost::failureOf(*taken) : FolderError{}, FolderError::changed());
        std::filesystem::remove(item);
    }
}

TEST_F(ItemLocksTest, RefusesWhatIsNotTheItemAtItsPath)
{
    write(home + "/real/a.txt");
    link(home + "/real/a.txt", home + "/link.txt");
    link(home + "/real", home + "/linked");
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"missing", home + "/none.txt"},
        {"a link", home + "/link.txt"},
        {"a link on the way", home + "/linked/a.txt"},
        {"relative", "real/a.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FolderResult<ItemLocks> locks = ItemLocks::take({home + "/real/a.txt", c.path});
        ASSERT_FALSE(bnhost::succeeded(locks));
        EXPECT_EQ(*bnhost::failureOf(locks), FolderError::changed());
        EXPECT_FALSE(held(home + "/real/a.txt"));
    }
}

TEST_F(ItemLocksTest, GivesUpWhenStoppedWhileAnotherHoldsAnItem)
{
    write(home + "/a.txt");
    write(home + "/b.txt");
    const bn::fs::UniqueFd other = lockAs(home + "/b.txt");
    const FolderResult<ItemLocks> locks = ItemLocks::take({home + "/a.txt", home + "/b.txt"}, [] { return true; });
    ASSERT_FALSE(bnhost::succeeded(locks));
    EXPECT_EQ(*bnhost::failureOf(locks), FolderError::unavailable());
    EXPECT_FALSE(held(home + "/a.txt"));
}

}  // namespace
