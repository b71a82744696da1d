// Measuring generated folders: sizes, counts, completeness and the stamp.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

#include "app/features/build_caches/data/FolderMeasure.h"
#include "app/features/build_caches/domain/FolderErrors.h"
#include "app/features/build_caches/domain/FolderFingerprint.h"
#include "tests/app/folder_test_fixture.h"

using bn::GeneratedFolder;

namespace {

GeneratedFolder measure(const bntest::FolderTree& tree, const std::string& relative, const bn::FolderCheck& check = {},
                        const bn::FolderActivity& activity = {})
{
    return bn::measureFolder(tree.root(), tree.path(relative), tree.path("p"), "Flutter build", check, activity);
}

std::uint32_t fnv(std::u16string_view units)
{
    std::uint32_t h = 2166136261u;
    for (char16_t u : units)
        h = (h ^ u) * 16777619u;
    return h;
}

void setTimes(const std::string& path, long sec)
{
    const struct timespec times[2] = {{sec, 0}, {sec, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(FolderFingerprint, HashesUtf16CodeUnits)
{
    // ASCII: the same as FNV-1a over bytes ("a" is the published 0xe40c292c).
    bn::Utf16Fnv1a ascii;
    ascii.addUtf8("a");
    EXPECT_EQ(ascii.value(), 0xe40c292cu);

    // "é" is one code unit, "😀" a surrogate pair.
    bn::Utf16Fnv1a text;
    text.addUtf8("\xC3\xA9|\xF0\x9F\x98\x80");
    EXPECT_EQ(text.value(), fnv(u"\u00e9|\U0001F600"));

    // Bytes that are not UTF-8 map to 0xDC00 + byte: deterministic, and
    // different names never collide with each other or with U+FFFD.
    bn::Utf16Fnv1a bad1, bad2, replacement;
    bad1.addUtf8("caf\xE9");
    bad2.addUtf8("caf\xE8");
    replacement.addUtf8("caf\xEF\xBF\xBD");
    EXPECT_EQ(bad1.value(), fnv(u"caf\xDCE9"));
    EXPECT_NE(bad1.value(), bad2.value());
    EXPECT_NE(bad1.value(), replacement.value());

    EXPECT_EQ(bn::entryRecordHash("a/b", "file", 3, 10, 20), fnv(u"a/b|file|3|10|20"));
    EXPECT_EQ(bn::linkRecordHash("lnk", "../t"), fnv(u"lnk|link|../t"));
}

TEST(FolderMeasure, CountsRegularFilesLinksAndHardLinks)
{
    bntest::FolderTree tree;
    tree.file("p/build/a.txt", "abc");
    tree.file("p/build/sub/deeper/b.bin", "12345");
    tree.symlink("p/build/sub/link", "../a.txt");
    tree.symlink("p/build/dirlink", "sub");  // a link to a folder is not entered
    ASSERT_EQ(::link(tree.path("p/build/a.txt").c_str(), tree.path("p/build/hard.txt").c_str()), 0);
    ASSERT_EQ(::mkfifo(tree.path("p/build/pipe").c_str(), 0600), 0);

    const GeneratedFolder folder = measure(tree, "p/build");
    EXPECT_EQ(folder.bytes, 3 + 5 + 3);  // each hard link counts its size
    EXPECT_EQ(folder.files, 3 + 2);      // three regular entries and two links
    EXPECT_TRUE(folder.complete);
    EXPECT_EQ(folder.path, tree.path("p/build"));
    EXPECT_EQ(folder.root, tree.root());
    EXPECT_EQ(folder.project, tree.path("p"));
    EXPECT_EQ(folder.kind, "Flutter build");
}

TEST(FolderMeasure, FolderWithOnlyALinkHashesTheStoredTarget)
{
    bntest::FolderTree tree;
    tree.symlink("p/build/lnk", "does/not/exist");
    const GeneratedFolder folder = measure(tree, "p/build");
    struct stat st {};
    ASSERT_EQ(::stat(tree.path("p/build").c_str(), &st), 0);
    const long long mtime = static_cast<long long>(st.st_mtim.tv_sec) * 1000000 + st.st_mtim.tv_nsec / 1000;
    EXPECT_EQ(folder.files, 1);
    EXPECT_EQ(folder.bytes, 0);
    EXPECT_EQ(folder.stamp,
              std::to_string(bn::linkRecordHash("lnk", "does/not/exist")) + ":1:0:" + std::to_string(mtime));
}

TEST(FolderMeasure, StampChangesWithContentsAndIsStableOtherwise)
{
    bntest::FolderTree tree;
    tree.file("p/build/x/one.o", "1111");
    tree.file("p/build/two.o", "22");
    const std::string first = measure(tree, "p/build").stamp;
    EXPECT_EQ(measure(tree, "p/build").stamp, first);

    // New modification time of one file inside.
    setTimes(tree.path("p/build/x/one.o"), 1000);
    const std::string touched = measure(tree, "p/build").stamp;
    EXPECT_NE(touched, first);
    EXPECT_EQ(measure(tree, "p/build").stamp, touched);

    // A rename deep inside (the top folder's own time does not change).
    ASSERT_EQ(::rename(tree.path("p/build/x/one.o").c_str(), tree.path("p/build/x/uno.o").c_str()), 0);
    setTimes(tree.path("p/build/x"), 2000);
    const std::string renamed = measure(tree, "p/build").stamp;
    EXPECT_NE(renamed, touched);
}

TEST(FolderMeasure, SignatureDoesNotDependOnListingOrder)
{
    // Same names created in opposite orders in two folders give the same
    // signature once the times match.
    bntest::FolderTree tree;
    for (const char* name : {"a", "b", "c", "d"})
        tree.file(std::string("p/one/") + name, name);
    for (const char* name : {"d", "c", "b", "a"})
        tree.file(std::string("p/two/") + name, name);
    for (const char* name : {"a", "b", "c", "d"}) {
        setTimes(tree.path(std::string("p/one/") + name), 500);
        setTimes(tree.path(std::string("p/two/") + name), 500);
    }
    // ctime cannot be set; compare only the signature built from the same
    // records by hashing them ourselves.
    std::uint32_t expected = 0;
    for (const char* name : {"a", "b", "c", "d"}) {
        struct stat st {};
        ASSERT_EQ(::lstat(tree.path(std::string("p/one/") + name).c_str(), &st), 0);
        expected +=
            bn::entryRecordHash(name, "file", st.st_size, 500000000,
                                static_cast<long long>(st.st_ctim.tv_sec) * 1000000 + st.st_ctim.tv_nsec / 1000);
    }
    const std::string stamp = measure(tree, "p/one").stamp;
    EXPECT_EQ(stamp.substr(0, stamp.find(':')), std::to_string(expected));
}

TEST(FolderMeasure, NamesThatAreNotUtf8AreMeasuredTheSameEveryTime)
{
    bntest::FolderTree tree;
    tree.file("p/build/caf\xE9.o", "1234");
    tree.file("p/build/\xFF\xFE/inner", "12");
    const GeneratedFolder first = measure(tree, "p/build");
    EXPECT_EQ(first.files, 2);
    EXPECT_EQ(first.bytes, 6);
    EXPECT_TRUE(first.complete);
    EXPECT_EQ(measure(tree, "p/build").stamp, first.stamp);

    ASSERT_EQ(::rename(tree.path("p/build/caf\xE9.o").c_str(), tree.path("p/build/caf\xE8.o").c_str()), 0);
    EXPECT_NE(measure(tree, "p/build").stamp, first.stamp);
}

TEST(FolderMeasure, RefusesTheRootALinkAndAFile)
{
    bntest::FolderTree tree;
    tree.folder("p/real");
    tree.symlink("p/build", "real");
    tree.file("p/file", "x");
    tree.folder("p/real/deeper");
    tree.symlink("p/via", "real");
    for (const std::string& path : std::vector<std::string>{tree.root(), tree.path("p/build"), tree.path("p/file"),
                                                            tree.path("p/via/deeper"), tree.path("p/missing")}) {
        try {
            bn::measureFolder(tree.root(), path, tree.path("p"), "Flutter build", {});
            ADD_FAILURE() << "measured " << path;
        } catch (const bn::FolderFileSystemError& e) {
            EXPECT_STREQ(e.what(), "Generated directory changed") << path;
        }
    }
    // A folder outside the root, even one reached by "..".
    EXPECT_THROW(bn::measureFolder(tree.path("p/real"), tree.path("p/real/../real2"), tree.path("p"), "x", {}),
                 bn::FolderFileSystemError);
}

TEST(FolderMeasure, SubFolderSwappedForALinkMakesItIncomplete)
{
    bntest::FolderTree tree;
    tree.file("p/build/a/f", "1");
    tree.file("p/build/b/f", "1");
    tree.folder("p/elsewhere");
    bool swapped = false;
    // While the first sub-folder is listed, the other one becomes a link.
    auto activity = [&](std::string_view path) {
        if (swapped)
            return;
        for (const char* sub : {"a", "b"}) {
            if (path == tree.path(std::string("p/build/") + sub + "/f")) {
                const std::string other = tree.path(std::string("p/build/") + (sub[0] == 'a' ? "b" : "a"));
                ASSERT_EQ(::rename(other.c_str(), tree.path("p/elsewhere/moved").c_str()), 0);
                ASSERT_EQ(::symlink(tree.path("p/elsewhere/moved").c_str(), other.c_str()), 0);
                swapped = true;
            }
        }
    };
    const GeneratedFolder folder = measure(tree, "p/build", {}, activity);
    EXPECT_TRUE(swapped);
    EXPECT_FALSE(folder.complete);
}

TEST(FolderMeasure, UnlistableSubFolderMakesItIncomplete)
{
    bntest::FolderTree tree;
    tree.file("p/build/open/a", "12");
    tree.file("p/build/locked/b", "1");
    ASSERT_EQ(::system(("chmod -R a+rX '" + tree.root() + "'").c_str()), 0);
    ASSERT_EQ(::chmod(tree.path("p/build/locked").c_str(), 0), 0);
    EXPECT_TRUE(bntest::runWithPermissions([&] {
        const GeneratedFolder folder = measure(tree, "p/build");
        return !folder.complete && folder.bytes == 2 && folder.files == 1;
    }));
    ::chmod(tree.path("p/build/locked").c_str(), 0700);
}

TEST(FolderMeasure, CheckStopsTheWalk)
{
    bntest::FolderTree tree;
    for (int i = 0; i < 20; ++i)
        tree.file("p/build/f" + std::to_string(i));
    int calls = 0;
    int seen = 0;
    auto check = [&] {
        if (++calls > 5)
            throw bn::FolderScanCancelled();
    };
    EXPECT_THROW(measure(tree, "p/build", check, [&](std::string_view) { ++seen; }), bn::FolderScanCancelled);
    EXPECT_LT(seen, 20);
}

TEST(FolderMeasure, EntryLimitMakesTheResultIncomplete)
{
    // The limit counts every entry, folders included; a small limit keeps the
    // fixture small (production uses 500,000).
    bntest::FolderTree tree;
    for (int i = 0; i < 7; ++i)
        tree.file("p/build/sub/f" + std::to_string(i));
    tree.file("p/build/top", "abc");
    tree.symlink("p/build/lnk", "top");
    // 10 entries: sub, top, lnk and seven files.
    auto measureWith = [&](long limit, long* told) {
        return bn::measureFolder(
            tree.root(), tree.path("p/build"), tree.path("p"), "Flutter build", {},
            [told](std::string_view) { ++*told; }, limit);
    };
    long told = 0;
    const GeneratedFolder exact = measureWith(10, &told);
    EXPECT_TRUE(exact.complete);
    EXPECT_EQ(exact.files, 9);
    EXPECT_EQ(told, 10);

    told = 0;
    const GeneratedFolder over = measureWith(9, &told);
    EXPECT_FALSE(over.complete);
    EXPECT_EQ(told, 10);  // the entry that crossed the limit is told, not recorded
    EXPECT_LT(over.files, 9);
}

std::size_t openDescriptors()
{
    std::size_t count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir))
            ++count;
        ::closedir(dir);
    }
    return count;
}

TEST(FolderMeasure, DeepTreeWithSideBranchesIsMeasuredWhole)
{
    // 600 levels, each with a file, a side folder holding a file, and the
    // next level: more folders wait for their sub-folders at once than the
    // walk keeps open, so some open below an ancestor further up.
    bntest::FolderTree tree;
    tree.folder("p/build");
    constexpr int kDepth = 600;
    {
        // Built level by level below the last one (whole paths would make it quadratic).
        int at = ::open(tree.path("p/build").c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(at, 0);
        for (int i = 0; i < kDepth; ++i) {
            const auto write = [](int dir, const char* name, const char* text) {
                const int fd = ::openat(dir, name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
                ASSERT_GE(fd, 0);
                ASSERT_EQ(::write(fd, text, std::strlen(text)), ssize_t(std::strlen(text)));
                ::close(fd);
            };
            write(at, "f", "x");
            ASSERT_EQ(::mkdirat(at, "s", 0755), 0);
            const int side = ::openat(at, "s", O_RDONLY | O_DIRECTORY);
            write(side, "g", "yz");
            ::close(side);
            ASSERT_EQ(::mkdirat(at, "d", 0755), 0);
            const int next = ::openat(at, "d", O_RDONLY | O_DIRECTORY);
            ::close(at);
            at = next;
        }
        ::close(at);
    }
    const std::size_t before = openDescriptors();
    long told = 0;
    const GeneratedFolder deep = bn::measureFolder(tree.root(), tree.path("p/build"), tree.path("p"), "Flutter build",
                                                   {}, [&](std::string_view path) {
                                                       ++told;
                                                       EXPECT_TRUE(path.starts_with(tree.path("p/build/")));
                                                   });
    EXPECT_TRUE(deep.complete);
    EXPECT_EQ(deep.files, 2 * kDepth);
    EXPECT_EQ(deep.bytes, 3 * kDepth);
    EXPECT_EQ(told, 4 * kDepth);  // f, s, s/g and d at every level
    EXPECT_EQ(openDescriptors(), before);
    // The same walk again gives the same stamp.
    EXPECT_EQ(measure(tree, "p/build").stamp, deep.stamp);
}

}  // namespace
