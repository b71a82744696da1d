// The one folder listing: raw byte names, no "." or "..", a re-read from the
// start on a descriptor already read, an early stop, and errors as values.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "base/Fd.h"
#include "base/FolderListing.h"
#include "tests/base/base_fixture.h"

namespace {

using base_test::TempFolder;
using FolderListingTest = TempFolder;

// Directory order is unspecified, so names are compared as a set. A name listed twice would merge
// into one here.
std::set<std::string> names(const std::vector<bn::fs::FolderEntry>& entries)
{
    std::set<std::string> out;
    for (const auto& e : entries)
        out.insert(e.name);
    return out;
}

TEST_F(FolderListingTest, ListsEveryNameAsBytesWithItsTypeTwiceOnOneDescriptor)
{
    // A lone 0xE9 byte is not valid UTF-8, but Linux accepts it in a file name and the listing
    // must return it unchanged.
    const std::string notUtf8 = "caf\xe9";
    write(root + "/a.txt");
    write(root + "/.hidden");
    write(root + "/" + notUtf8);
    std::filesystem::create_directory(root + "/sub");
    std::filesystem::create_symlink("/etc", root + "/link");

    const bn::fs::UniqueFd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(fd.valid());
    // Reading moves the descriptor's directory position to the end, so the second pass would find
    // nothing if the listing did not rewind.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<bn::fs::FolderEntry> entries;
        ASSERT_EQ(bn::fs::listFolder(fd.get(), entries), 0);
        EXPECT_EQ(names(entries), (std::set<std::string>{"a.txt", ".hidden", notUtf8, "sub", "link"}));
        const auto sub = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.name == "sub"; });
        ASSERT_NE(sub, entries.end());
        // Some file systems do not report entry types, and DT_UNKNOWN is then a correct answer.
        EXPECT_TRUE(sub->type == DT_DIR || sub->type == DT_UNKNOWN);
    }
}

TEST_F(FolderListingTest, StopsWhenTheVisitorSaysSoAndReportsANonFolder)
{
    for (int i = 0; i < 50; ++i)
        write(root + "/f" + std::to_string(i));
    const bn::fs::UniqueFd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int seen = 0;
    // The visitor returns true for the first and second entry and false for the third, so it is
    // called exactly three times out of 50. Stopping early still returns 0, since it is not an
    // error.
    EXPECT_EQ(bn::fs::visitFolder(fd.get(), [&](std::string_view, unsigned char) { return ++seen < 3; }), 0);
    EXPECT_EQ(seen, 3);

    // Opened without O_DIRECTORY, so the open succeeds and the error has to come from the listing.
    const bn::fs::UniqueFd file(::open((root + "/f0").c_str(), O_RDONLY | O_CLOEXEC));
    std::vector<bn::fs::FolderEntry> entries;
    EXPECT_EQ(bn::fs::listFolder(file.get(), entries), ENOTDIR);
    EXPECT_EQ(bn::fs::listFolder(-1, entries), EBADF);
}

}  // namespace
