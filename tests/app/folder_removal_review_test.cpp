// The check before a generated folder is removed: measured again, and only an
// unchanged folder that still is what its kind says may go.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/features/build_caches/data/FolderScanner.h"
#include "tests/app/folder_test_fixture.h"

using bn::FolderScanner;
using bn::GeneratedFolder;

namespace {

// Lays out a small Flutter project on disk and measures its build folder once, so a test starts
// from a record that agrees with the disk. It is a plain struct that serves both as a base of the
// gtest fixture and as a local object, which is how RefusalTable gets a new tree for each row.
struct ReviewTree {
    ReviewTree()
    {
        tree.flutterProject("p");
        tree.file("p/build/a.o", "1234");
        tree.file("p/build/sub/b.o", "12");
        // Measured last, because the record must describe the finished tree: two files of 4 and 2
        // bytes, 6 in total.
        scanned = scanner.measure(tree.root(), tree.path("p/build"), tree.path("p"), "Flutter build", {});
    }

    bntest::FolderTree tree;
    FolderScanner scanner{"/nonexistent/exe"};
    GeneratedFolder scanned;
};

// Protected inheritance lets the test bodies, which gtest makes subclasses of this one, use tree,
// scanner and scanned by name. Each test gets its own instance and so its own tree.
class FolderRemovalReview : public ::testing::Test, protected ReviewTree {};

TEST_F(FolderRemovalReview, UnchangedFolderMayGo)
{
    ASSERT_TRUE(scanned.complete);
    // The result is an optional refusal, so nullopt is the go-ahead.
    EXPECT_EQ(scanner.checkRemoval(scanned), std::nullopt);
}

TEST_F(FolderRemovalReview, ChangedFolderIsRefusedWithTheFreshOne)
{
    // The file grows from 2 to 6 bytes; with the 4 bytes of a.o the fresh measurement has to come
    // to 10.
    tree.file("p/build/sub/b.o", "123456");  // new size and time
    const auto refusal = scanner.checkRemoval(scanned);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->message, "Changed since scan. Updated size shown. Close active builds and select again.");
    EXPECT_FALSE(refusal->gone);
    // The refusal carries the new measurement, with its own size and stamp, in place of the
    // outdated record.
    ASSERT_TRUE(refusal->folder);
    EXPECT_EQ(refusal->folder->bytes, 10);
    EXPECT_NE(refusal->folder->stamp, scanned.stamp);
}

TEST_F(FolderRemovalReview, RemovalIsBoundToTheMeasuredFolder)
{
    // The identity is optional and is dereferenced further down, so the test has to stop here if
    // it is missing.
    ASSERT_TRUE(scanned.identity);
    // The scan's own identity binds.
    auto bound = scanner.bindForRemoval(scanned);
    // The result is a variant, and a bound folder is one alternative. Stopping here keeps std::get
    // from throwing on the other one.
    ASSERT_TRUE(std::holds_alternative<GeneratedFolder>(bound));
    EXPECT_EQ(std::get<GeneratedFolder>(bound).identity, scanned.identity);
    EXPECT_EQ(std::get<GeneratedFolder>(bound).toRemovalMap().find("inode")->asInt(),
              static_cast<std::int64_t>(scanned.identity->inode));

    // A scan saved without one: the review's measuring provides it.
    GeneratedFolder older = scanned;
    // Cleared on a copy, so that scanned keeps its identity for the comparison below.
    older.identity.reset();
    bound = scanner.bindForRemoval(older);
    ASSERT_TRUE(std::holds_alternative<GeneratedFolder>(bound));
    EXPECT_EQ(std::get<GeneratedFolder>(bound).identity, scanned.identity);

    // Another folder in its place, even with the same contents and stamp.
    GeneratedFolder other = scanned;
    // Only the inode in the record is changed. Path, size and stamp still match the disk, so the
    // refusal can come from nothing but the identity.
    other.identity->inode += 1;
    const auto refusal = scanner.checkRemoval(other);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->message, "Changed since scan. Updated size shown. Close active builds and select again.");
}

TEST_F(FolderRemovalReview, RefusalTable)
{
    // One row: change alters the tree on disk or the record, and the rest is what the refusal must
    // then say. fresh tells whether a new measurement comes with it, which is false in each row
    // here.
    struct Case {
        const char* name;
        std::function<void(const bntest::FolderTree&, GeneratedFolder&)> change;
        const char* message;
        bool gone;
        bool fresh;
    };
    const Case cases[] = {
        {"incomplete scan", [](const bntest::FolderTree&, GeneratedFolder& f) { f.complete = false; },
         "Incomplete scan. Scan this location again.", false, false},
        {"deleted",
         [](const bntest::FolderTree& tree, GeneratedFolder&) {
             // A failing ASSERT returns from this lambda only, so the loop would still go on to
             // check the case.
             ASSERT_EQ(::system(("rm -rf '" + tree.path("p/build") + "'").c_str()), 0);
         },
         "No longer available at this location.", true, false},
        {"replaced by a file",
         [](const bntest::FolderTree& tree, GeneratedFolder&) {
             // The folder has to go first, since a file cannot be created under a name a folder
             // still holds.
             ASSERT_EQ(::system(("rm -rf '" + tree.path("p/build") + "'").c_str()), 0);
             tree.file("p/build", "now a file");
         },
         "Folder access or location changed. Scan again.", false, false},
        {"replaced by a link",
         [](const bntest::FolderTree& tree, GeneratedFolder&) {
             // The contents stay reachable through the link under the old path, so the check has
             // to notice the link itself.
             ASSERT_EQ(::rename(tree.path("p/build").c_str(), tree.path("moved").c_str()), 0);
             tree.symlink("p/build", tree.path("moved"));
         },
         "Folder access or location changed. Scan again.", false, false},
        {"project marker gone",
         [](const bntest::FolderTree& tree, GeneratedFolder&) {
             // The build folder is untouched, but without its marker the parent no longer bears
             // out the kind "Flutter build".
             ASSERT_EQ(::unlink(tree.path("p/pubspec.yaml").c_str()), 0);
         },
         "Folder access or location changed. Scan again.", false, false},
        {"outside its root", [](const bntest::FolderTree& tree, GeneratedFolder& f) { f.root = tree.path("p/build"); },
         "Could not verify this folder. Check access and scan again.", false, false},
    };
    for (const auto& c : cases) {
        // The changes delete and move real files, so a shared tree would carry one row's damage
        // into the next.
        ReviewTree fixture;  // a fresh tree per case
        GeneratedFolder folder = fixture.scanned;
        c.change(fixture.tree, folder);
        const auto refusal = fixture.scanner.checkRemoval(folder);
        // Stops the whole table when a row gives no refusal, because the lines below dereference
        // it.
        ASSERT_TRUE(refusal) << c.name;
        EXPECT_EQ(refusal->message, c.message) << c.name;
        EXPECT_EQ(refusal->gone, c.gone) << c.name;
        EXPECT_EQ(refusal->folder.has_value(), c.fresh) << c.name;
    }
}

TEST_F(FolderRemovalReview, IncompleteRemeasureIsRefused)
{
    // p/build holds three entries (a.o, sub and sub/b.o), one over the limit of two. The saved
    // record is complete, so the shortfall arises in the new measurement.
    FolderScanner small("/nonexistent/exe", bn::FolderScanLimits{bn::kWalkFolderLimit, 2});
    const auto refusal = small.checkRemoval(scanned);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->message, "Some contents could not be checked. Review folder access.");
    // Here the partial measurement is handed back, unlike the "incomplete scan" row of
    // RefusalTable, where the record itself is incomplete and no folder comes with the refusal.
    ASSERT_TRUE(refusal->folder);
    EXPECT_FALSE(refusal->folder->complete);
}

TEST(FolderScannerAllowed, KindRules)
{
    bntest::FolderTree tree;
    tree.flutterProject("f");
    tree.folder("f/build");
    tree.file("g/build.gradle", "");
    tree.folder("g/build");
    tree.file("h/.gradle/caches/x");
    const std::string dd = "h/Library/Developer/Xcode/DerivedData";
    tree.file(dd + "/App/info.plist");
    tree.folder(dd + "/App/Build");
    tree.folder(dd + "/NoPlist/Build");
    FolderScanner scanner("/nonexistent/exe");
    // Sets only root, path, project and kind, so allowed has just these four and the disk to
    // decide on.
    auto folder = [&](const std::string& path, const std::string& project, const char* kind) {
        GeneratedFolder f;
        f.root = tree.root();
        f.path = tree.path(path);
        f.project = tree.path(project);
        f.kind = kind;
        return f;
    };
    struct Case {
        GeneratedFolder folder;
        bool expected;
    };
    // The rows mostly differ in one point from an accepted one. The kind must fit the project's
    // marker and match in letter case, and project must be the exact holder: .gradle, not the
    // folder above it. A DerivedData entry needs its info.plist, while SymbolCache.noindex is
    // accepted although this tree never creates it.
    const Case cases[] = {
        {folder("f/build", "f", "Flutter build"), true},
        {folder("f/build", "f", "Gradle build"), false},
        {folder("g/build", "g", "Gradle build"), true},
        {folder("g/build", "g", "Flutter build"), false},
        {folder("g/build", "g", "Xcode build"), false},
        {folder("f/build", "f", "Flutter Build"), false},
        {folder("h/.gradle/caches", "h/.gradle", "Gradle shared cache"), true},
        {folder("h/.gradle/caches", "h", "Gradle shared cache"), false},
        {folder(dd + "/App", dd, "Xcode DerivedData"), true},
        {folder(dd + "/NoPlist", dd, "Xcode DerivedData"), false},
        {folder(dd + "/App/Build", dd, "Xcode DerivedData"), false},
        {folder(dd + "/SymbolCache.noindex", dd, "Xcode shared cache"), true},
        {folder(dd + "/App", dd, "Xcode shared cache"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scanner.allowed(c.folder), c.expected) << c.folder.path << " " << c.folder.kind;
}

}  // namespace
