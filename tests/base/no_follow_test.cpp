// Opening without following links, and identities of what was opened.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/FileIdentity.h"
#include "base/NoFollow.h"
#include "tests/base/base_fixture.h"

namespace {

namespace fs = bn::fs;

// Builds small trees with links in them and checks which ways of opening a folder succeed, and
// that what was opened is the intended object.
class NoFollowTest : public base_test::TempFolder {
protected:
    static void link(const std::string& target, const std::string& at)
    {
        ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0) << at;
    }
};

TEST_F(NoFollowTest, OpeningFromTheRootRefusesAnyLinkOnTheWay)
{
    // A second name for the fixture's root, because the loop below uses that name for its
    // descriptor.
    const std::string home = root;
    std::filesystem::create_directories(home + "/a/b");
    link(home + "/a", home + "/alias");
    link(home + "/a/b", home + "/a/blink");
    // openat2 where the kernel has it, and the component walk used without it.
    for (const auto open : {&fs::openNoLinks, &fs::walkNoLinks}) {
        fs::UniqueFd root = open(AT_FDCWD, home, O_PATH | O_DIRECTORY);
        ASSERT_TRUE(root.valid());
        // Relative paths start at the given descriptor, and an empty path opens that folder
        // itself.
        EXPECT_TRUE(open(root.get(), "a/b", O_PATH | O_DIRECTORY).valid());
        EXPECT_TRUE(open(root.get(), "", O_PATH | O_DIRECTORY).valid());
        // A link is refused in the middle of a path, as its last component, below a real folder,
        // and in an absolute path, even though each target is a real folder inside the root.
        EXPECT_FALSE(open(root.get(), "alias/b", O_PATH | O_DIRECTORY).valid());
        EXPECT_FALSE(open(root.get(), "alias", O_PATH | O_DIRECTORY).valid());
        EXPECT_FALSE(open(root.get(), "a/blink", O_PATH | O_DIRECTORY).valid());
        EXPECT_FALSE(open(AT_FDCWD, home + "/alias/b", O_PATH | O_DIRECTORY).valid());
    }
}

// Reaches one folder by two routes, in two steps below an open folder and directly by its absolute
// path, and compares the identities.
TEST_F(NoFollowTest, FolderOpenersReadTheSameFolderAndRefuseLinksAndNul)
{
    std::filesystem::create_directories(root + "/a/b");
    link(root + "/a", root + "/alias");
    const fs::UniqueFd top = fs::openFolderNoLinks(root);
    ASSERT_TRUE(top.valid());
    const fs::UniqueFd below = fs::openFolderBelow(top.get(), "a/b");
    const fs::UniqueFd direct = fs::openFolderNoLinks(root + "/a/b");
    ASSERT_TRUE(below.valid());
    ASSERT_TRUE(direct.valid());
    // An empty name asks for the identity of the descriptor itself.
    const auto one = fs::identityAt(below.get(), "");
    const auto two = fs::identityAt(direct.get(), "");
    ASSERT_TRUE(one && two);
    EXPECT_TRUE(one->sameObject(*two));
    EXPECT_TRUE(one->sameMount(*two));
    EXPECT_TRUE(S_ISDIR(one->mode));

    EXPECT_FALSE(fs::openFolderNoLinks(root + "/alias/b").valid());
    EXPECT_FALSE(fs::openFolderBelow(top.get(), "alias").valid());
    // The explicit length of 5 keeps the NUL inside the string. Cut at the NUL, the path would be
    // "/a", an existing folder, and the open would wrongly succeed.
    EXPECT_FALSE(fs::openFolderNoLinks(root + std::string("/a\0/b", 5)).valid());
    EXPECT_EQ(errno, EINVAL);

    // The identity of a link is the link's own, never its target's.
    const auto alias = fs::identityAt(top.get(), "alias");
    ASSERT_TRUE(alias);
    EXPECT_TRUE(S_ISLNK(alias->mode));
    EXPECT_FALSE(fs::identityAt(top.get(), "missing"));
    // errno is read straight after the failing call, before another call can change it.
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
