// Replacing a file atomically, with and without the sibling lock.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "base/AtomicFile.h"
#include "tests/base/base_fixture.h"

namespace {

using bn::fs::AtomicWriteFailure;
using bn::fs::writeFileAtomically;

// Each test works on one target file in a folder of its own and lists that folder afterwards, so a
// forgotten temporary file shows up as an extra name.
class AtomicFileTest : public base_test::TempFolder {
protected:
    std::set<std::string> entries() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(root))
            names.insert(entry.path().filename().string());
        return names;
    }
    std::string path() const { return root + "/state.json"; }
};

TEST_F(AtomicFileTest, ReplacesTheFileWithTheModeAndLeavesNoTemporaryBehind)
{
    // With the lock, the sibling lock file stays behind after a successful write and is part of
    // the expected listing.
    const std::pair<bool, std::set<std::string>> cases[] = {
        {false, {"state.json"}},
        {true, {"state.json", "state.json.lock"}},
    };
    for (const auto& [locked, expected] : cases) {
        std::filesystem::remove_all(path());
        write(path(), "old");
        // The writer returns a failure or nothing, so a false result means success.
        ASSERT_FALSE(writeFileAtomically(path(), "new text", {.mode = 0600, .lock = locked}));
        EXPECT_EQ(read(path()), "new text") << locked;
        EXPECT_EQ(modeOf(path()), 0600u) << locked;
        EXPECT_EQ(entries(), expected) << locked;
        // Clears the lock file for the next round; in the round without one, remove() just finds
        // nothing.
        std::filesystem::remove(root + "/state.json.lock");
    }
}

TEST_F(AtomicFileTest, FailedRenameKeepsWhatIsThereAndRemovesTheTemporary)
{
    // A non-empty folder at the path cannot be replaced by a file.
    write(path() + "/inside", "keep");
    for (const bool locked : {false, true}) {
        const auto failure = writeFileAtomically(path(), "new", {.lock = locked});
        // Fatal, because the lines below read the failure's step and error.
        ASSERT_TRUE(failure) << locked;
        EXPECT_EQ(failure->step, AtomicWriteFailure::Step::replace) << locked;
        // The error of rename() when a plain file should replace a folder.
        EXPECT_EQ(failure->error, EISDIR) << locked;
        EXPECT_EQ(read(path() + "/inside"), "keep") << locked;
        std::filesystem::remove(root + "/state.json.lock");
        // Only the folder is left, so the temporary was removed although the rename failed.
        EXPECT_EQ(entries(), std::set<std::string>{"state.json"}) << locked;
    }
}

TEST_F(AtomicFileTest, AnotherHolderOfTheLockMakesTheWriteFailUntouched)
{
    write(path(), "old");
    const int other = ::open((path() + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(other, 0);
    // A flock belongs to the open file description, so this separate open conflicts with the
    // writer's own even within one process.
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    const auto failure = writeFileAtomically(path(), "new", {.lock = true});
    ASSERT_TRUE(failure);
    // The write gives up at the lock step and returns, instead of waiting for a holder that would
    // never let go here.
    EXPECT_EQ(failure->step, AtomicWriteFailure::Step::lock);
    EXPECT_EQ(read(path()), "old");
    // Without the lock option the writer does not wait for it.
    EXPECT_FALSE(writeFileAtomically(path(), "new"));
    ::close(other);
    // Closing the descriptor released the lock. The lock file still exists, but its presence alone
    // blocks nobody.
    EXPECT_FALSE(writeFileAtomically(path(), "locked", {.lock = true}));
    EXPECT_EQ(read(path()), "locked");
}

TEST_F(AtomicFileTest, MissingFolderFailsBeforeAnythingIsWritten)
{
    // The parent folder is opened first and is not created on demand.
    const auto failure = writeFileAtomically(root + "/missing/state.json", "x");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->step, AtomicWriteFailure::Step::openFolder);
    EXPECT_EQ(failure->error, ENOENT);
}

}  // namespace
