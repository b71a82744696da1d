// Creating folders with their parents.
#include <cerrno>
#include <filesystem>

#include "base/Folders.h"
#include "tests/base/base_fixture.h"

namespace {

// Creates folder chains below the temporary root and checks the modes and errno left behind.
class FoldersTest : public base_test::TempFolder {};

TEST_F(FoldersTest, CreatesMissingParentsWithTheModeAndKeepsExistingOnes)
{
    // A mode other than the 0700 requested below, so a change to the existing root would be
    // noticed.
    ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
    // The doubled and the trailing slash must not count as folders with empty names.
    EXPECT_TRUE(bn::fs::makeFolders(root + "/a/b//c/", 0700));
    EXPECT_EQ(modeOf(root + "/a"), 0700u);
    EXPECT_EQ(modeOf(root + "/a/b/c"), 0700u);
    EXPECT_EQ(modeOf(root), 0755u);
    // Already there: nothing changes.
    EXPECT_TRUE(bn::fs::makeFolders(root + "/a/b", 0755));
    EXPECT_EQ(modeOf(root + "/a/b"), 0700u);
    EXPECT_TRUE(bn::fs::makeFolders("/", 0700));
}

TEST_F(FoldersTest, AFileInTheWayFailsWithItsReason)
{
    write(root + "/file");
    // Existing is not enough: the last component must be a folder too.
    EXPECT_FALSE(bn::fs::makeFolders(root + "/file", 0700));
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_FALSE(bn::fs::makeFolders(root + "/file/below", 0700));
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_FALSE(bn::fs::makeFolders("", 0700));
}

}  // namespace
