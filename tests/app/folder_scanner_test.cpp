// The folder scanner's walk: its limits, the shared caches of the home
// folder, and the merged result.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>

#include "app/features/build_caches/data/FolderScanner.h"
#include "tests/app/folder_test_fixture.h"

using bn::FolderGrant;
using bn::FolderScanner;
using bn::GeneratedFolder;

namespace {

// (path relative to the tree, kind) of each folder, sorted.
std::set<std::pair<std::string, std::string>> summary(const bntest::FolderTree& tree,
                                                      const std::vector<GeneratedFolder>& folders)
{
    // A set hides duplicates, so tests that care about them compare result.size() as well.
    std::set<std::pair<std::string, std::string>> out;
    // Cutting the root's length plus one also drops the slash: with root "/t", "/t/ws/build"
    // becomes "ws/build". The paths must therefore lie below the tree's root.
    for (const auto& f : folders)
        out.emplace(f.path.substr(tree.root().size() + 1), f.kind);
    return out;
}

// Collects what a scan reports. The callbacks capture this, so a Recorder must stay alive and in
// place for as long as they are in use.
struct Recorder {
    std::vector<std::string> progress;
    std::vector<std::string> skipped;
    bn::FolderScanCallbacks callbacks()
    {
        bn::FolderScanCallbacks cb;
        // Stored as a string of its own, because the characters behind the view need not outlive
        // the call.
        cb.onProgress = [this](std::string_view p) { progress.emplace_back(p); };
        cb.onSkipped = [this](const std::string& p) { skipped.push_back(p); };
        cb.isCancelled = [] { return false; };
        return cb;
    }
};

// A grant that does get scanned. NestedResultsAndUnavailableLocations changes the last field and
// the kind in turn, and either change is enough to have it ignored.
FolderGrant projects(const std::string& path) { return FolderGrant{"p1", path, "projects", true}; }

// One workspace holds all the cases and is scanned once. The comparison is with the exact set, so
// a folder offered wrongly fails the test just like a missing one.
TEST(FolderScannerWalk, FindsEachKindOfProjectCandidate)
{
    bntest::FolderTree tree;
    // Flutter app whose android folder is a Gradle project of its own.
    tree.flutterProject("ws/app");
    // The sizes settle the order checked below: 300 bytes here, then 200 for .dart_tool and 100
    // for android/.gradle, so this folder must come first.
    tree.file("ws/app/build/out.bin", std::string(300, 'b'));
    tree.file("ws/app/.dart_tool/cache", std::string(200, 'd'));
    tree.file("ws/app/android/settings.gradle", "");
    tree.file("ws/app/android/.gradle/g", std::string(100, 'g'));
    // Flutter project with a Gradle marker at its top.
    tree.flutterProject("ws/both");
    // With both markers present, build is offered once, as a Flutter build and not also as a
    // Gradle one, while the .gradle at the top still counts as a Gradle project cache.
    tree.file("ws/both/settings.gradle", "");
    tree.file("ws/both/build/o", "1");
    tree.file("ws/both/.dart_tool/o", "1");
    tree.file("ws/both/android/.gradle/o", "1");
    tree.file("ws/both/.gradle/o", "1");
    // Gradle and Xcode projects.
    tree.file("ws/lib/build.gradle.kts", "");
    tree.file("ws/lib/build/classes", std::string(50, 'c'));
    tree.file("ws/lib/.gradle/state", "s");
    tree.file("ws/ios/App.xcodeproj/project.pbxproj", "");
    tree.file("ws/ios/build/app", "a");
    // Projects where the walk never looks.
    for (const char* hidden : {"node_modules", "Pods", "vendor", ".hidden", "Tool.app", "X.xcodeproj"}) {
        // Each holder gets a full project with a filled build folder, so it stays out of the
        // result only if the walk does not enter the holder.
        tree.flutterProject(std::string("ws/") + hidden + "/dep");
        tree.file(std::string("ws/") + hidden + "/dep/build/o", "1");
    }
    // A link named "build" is not offered.
    tree.flutterProject("ws/linked");
    tree.folder("ws/target");
    // The target is a real folder inside the same grant, so being a link is all that rules it out.
    // It is not reported as skipped either.
    tree.symlink("ws/linked/build", tree.path("ws/target"));

    Recorder rec;
    FolderScanner scanner("/nonexistent/exe");
    const auto result = scanner.scanLocations({projects(tree.path("ws"))}, rec.callbacks());
    const std::set<std::pair<std::string, std::string>> expected{
        {"ws/app/build", "Flutter build"},
        {"ws/app/.dart_tool", "Dart cache"},
        {"ws/app/android/.gradle", "Gradle cache"},  // found twice, kept once
        {"ws/both/build", "Flutter build"},
        {"ws/both/.dart_tool", "Dart cache"},
        {"ws/both/android/.gradle", "Gradle cache"},
        {"ws/both/.gradle", "Gradle project cache"},
        {"ws/lib/build", "Gradle build"},
        {"ws/lib/.gradle", "Gradle project cache"},
        {"ws/ios/build", "Xcode build"},
    };
    EXPECT_EQ(summary(tree, result), expected);
    // Shows that android/.gradle, reached from the app and from the android project, is in the
    // list once; the set above could not tell.
    EXPECT_EQ(result.size(), expected.size());
    EXPECT_TRUE(rec.skipped.empty());
    // Compares sizes only, so the many one-byte folders may stand in any order here.
    EXPECT_TRUE(
        std::is_sorted(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.bytes > b.bytes; }));
    EXPECT_EQ(result.front().path, tree.path("ws/app/build"));
    EXPECT_EQ(result.front().bytes, 300);
    for (const auto& f : result) {
        // root is the path of the grant, not of the project the folder belongs to.
        EXPECT_EQ(f.root, tree.path("ws"));
        EXPECT_TRUE(f.complete);
        EXPECT_FALSE(f.stamp.empty());
    }
    // Progress names walked folders and measured entries.
    EXPECT_NE(std::find(rec.progress.begin(), rec.progress.end(), tree.path("ws/lib")), rec.progress.end());
    EXPECT_NE(std::find(rec.progress.begin(), rec.progress.end(), tree.path("ws/lib/build/classes")),
              rec.progress.end());
}

TEST(FolderScannerWalk, GrantPathIsUsedInItsNormalForm)
{
    bntest::FolderTree tree;
    tree.file("ws/lib/build.gradle", "");
    tree.file("ws/lib/build/classes", "c");
    FolderScanner scanner("/nonexistent/exe");
    // Three spellings of one folder: a trailing slash, a doubled one and a step up through "..".
    // Both path and root must come back in the plain form, or the same folder would be listed
    // under different names.
    for (const std::string& written : {tree.path("ws") + "/", tree.path("ws") + "//", tree.path("ws/lib/..")}) {
        Recorder rec;
        const auto result = scanner.scanLocations({projects(written)}, rec.callbacks());
        // Ends the test when nothing is found, since front() on an empty vector is undefined.
        ASSERT_EQ(result.size(), 1u) << written;
        EXPECT_EQ(result.front().path, tree.path("ws/lib/build")) << written;
        EXPECT_EQ(result.front().root, tree.path("ws")) << written;
    }
}

TEST(FolderScannerWalk, DepthTwelveIsTestedButNotListed)
{
    bntest::FolderTree tree;
    // The start folder is depth 0, so after the loop this path ends in d12, twelve levels below
    // it.
    std::string at12 = "ws";
    for (int i = 1; i <= 12; ++i)
        at12 += "/d" + std::to_string(i);
    tree.flutterProject(at12);
    tree.file(at12 + "/build/o", "1");
    // Can be found only by listing d12. The missing result shows that d12 is tested for markers
    // but its children are not read.
    tree.flutterProject(at12 + "/d13");
    tree.file(at12 + "/d13/build/o", "1");

    FolderScanner scanner("/nonexistent/exe");
    Recorder rec;
    const auto result = scanner.scanLocations({projects(tree.path("ws"))}, rec.callbacks());
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].path, tree.path(at12 + "/build"));
}

TEST(FolderScannerWalk, TooManyFoldersLosesTheStartFolderOnly)
{
    bntest::FolderTree tree;
    for (int i = 0; i < 6; ++i)
        tree.folder("big/f" + std::to_string(i));
    // A valid candidate inside the oversized folder: it has to be lost along with its start
    // folder, not returned as a partial result.
    tree.flutterProject("big/f0/app");
    tree.file("big/f0/app/build/o", "1");
    tree.flutterProject("small/app");
    tree.file("small/app/build/o", "1");

    // Five folders per start folder, while big has six children already. The second value leaves
    // the measuring limit as usual.
    FolderScanner scanner("/nonexistent/exe", bn::FolderScanLimits{5, bn::kMeasureEntryLimit});
    try {
        Recorder rec;
        // scan, given a single start folder, throws when the limit is passed. scanLocations,
        // called below with the same folder, instead reports it as skipped and goes on to the
        // next.
        scanner.scan(tree.path("big"), tree.path("big"), rec.callbacks());
        ADD_FAILURE() << "no error";
    } catch (const bn::FolderFileSystemError& e) {
        EXPECT_STREQ(e.what(), "Selected folder is too large. Choose a smaller projects folder.");
    }
    Recorder rec;
    std::vector<std::string> walked;
    auto callbacks = rec.callbacks();
    callbacks.onWalked = [&](const std::string& p) { walked.push_back(p); };
    const auto result = scanner.scanLocations({projects(tree.path("big")), projects(tree.path("small"))}, callbacks);
    // onWalked names only start folders whose walk was completed, so big is missing here and
    // appears in skipped.
    EXPECT_EQ(walked, std::vector<std::string>{tree.path("small")});
    EXPECT_EQ(summary(tree, result),
              (std::set<std::pair<std::string, std::string>>{{"small/app/build", "Flutter build"}}));
    EXPECT_EQ(rec.skipped, std::vector<std::string>{tree.path("big")});
}

TEST(FolderScannerWalk, StartFolderOutsideItsGrantOrALink)
{
    bntest::FolderTree tree;
    tree.flutterProject("outside/app");
    tree.file("outside/app/build/o", "1");
    tree.folder("grant");
    // As text this path lies within the grant, but it resolves to a folder outside it.
    tree.symlink("grant/escape", tree.path("outside"));

    FolderScanner scanner("/nonexistent/exe");
    Recorder rec;
    // Caught by hand because the message is checked as well as the type.
    try {
        scanner.scan(tree.path("grant/escape"), tree.path("grant"), rec.callbacks());
        ADD_FAILURE() << "no error";
    } catch (const bn::FolderFileSystemError& e) {
        EXPECT_STREQ(e.what(), "Outside granted location");
    }
    // A grant whose name only shares a prefix does not hold it either.
    tree.folder("grant2");
    // "grant2" begins with the characters of "grant", so the check has to compare whole path
    // components, not a bare prefix.
    EXPECT_THROW(scanner.scan(tree.path("grant2"), tree.path("grant"), rec.callbacks()), bn::FolderFileSystemError);

    // As a start folder, a link is skipped without a report.
    const auto result = scanner.scanLocations({projects(tree.path("grant/escape"))}, rec.callbacks());
    EXPECT_TRUE(result.empty());
    // The same Recorder served the two failed scans above, so this also shows that those reported
    // nothing as skipped.
    EXPECT_TRUE(rec.skipped.empty());
}

TEST(FolderScannerWalk, CandidateHoldingTheRunningProgramIsNotOffered)
{
    bntest::FolderTree tree;
    tree.flutterProject("ws/app");
    tree.file("ws/app/build/bin/brightnook", "elf");
    tree.file("ws/app/.dart_tool/x", "1");
    // The program's path lies two levels inside the build folder. That folder is left out, while
    // its sibling .dart_tool is still offered, so the rule affects the candidate and not the whole
    // project.
    FolderScanner scanner(tree.path("ws/app/build/bin/brightnook"));
    Recorder rec;
    const auto result = scanner.scanLocations({projects(tree.path("ws"))}, rec.callbacks());
    EXPECT_EQ(summary(tree, result),
              (std::set<std::pair<std::string, std::string>>{{"ws/app/.dart_tool", "Dart cache"}}));
}

TEST(FolderScannerWalk, NestedResultsAndUnavailableLocations)
{
    bntest::FolderTree tree;
    tree.flutterProject("ws/app");
    tree.file("ws/app/build/o", "1");
    // A second grant inside the first one's build folder holds a project.
    tree.file("ws/app/build/inner/build.gradle", "");
    // The inner grant would offer this folder by itself, but it lies within ws/app/build, which
    // the first grant offers already. Only the outer one is kept, so its contents are not listed
    // twice.
    tree.file("ws/app/build/inner/build/o", "1");
    tree.flutterProject("off/app");
    tree.file("off/app/build/o", "1");

    FolderScanner scanner("/nonexistent/exe");
    Recorder rec;
    // The last two grants point at a folder with a valid candidate. One has false as its last
    // field and the other the kind "files", so each is ignored for a reason of its own.
    const auto result = scanner.scanLocations(
        {projects(tree.path("ws")), projects(tree.path("ws/app/build/inner")),
         FolderGrant{"x", tree.path("off"), "projects", false}, FolderGrant{"y", tree.path("off"), "files", true}},
        rec.callbacks());
    EXPECT_EQ(summary(tree, result),
              (std::set<std::pair<std::string, std::string>>{{"ws/app/build", "Flutter build"}}));
}

TEST(FolderScannerWalk, PathsThatAreNotUtf8AreSkippedAndReported)
{
    bntest::FolderTree tree;
    tree.flutterProject("ws/caf\xE9");
    tree.file("ws/caf\xE9/build/o", "1");
    tree.flutterProject("ws/ok");
    tree.file("ws/ok/build/\xFF.o", "12");

    FolderScanner scanner("/nonexistent/exe");
    Recorder rec;
    const auto result = scanner.scanLocations({projects(tree.path("ws"))}, rec.callbacks());
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].path, tree.path("ws/ok/build"));
    EXPECT_EQ(result[0].bytes, 2);  // a name inside may be anything
    // The candidate is what gets reported, not the project above it: the walk does enter a folder
    // with such a name and drops the path only when it would be offered.
    EXPECT_EQ(rec.skipped, std::vector<std::string>{tree.path("ws/caf\xE9/build")});
}

TEST(FolderScannerWalk, UnlistableFolderIsReportedAndTheWalkGoesOn)
{
    bntest::FolderTree tree;
    tree.flutterProject("ws/locked/app");
    tree.file("ws/locked/app/build/o", "1");
    tree.flutterProject("ws/open/app");
    tree.file("ws/open/app/build/o", "1");
    // Everything readable by others, except the locked folder.
    ASSERT_EQ(::system(("chmod -R a+rX '" + tree.root() + "'").c_str()), 0);
    // Mode 0 allows neither listing nor entering, so the project inside cannot be seen and only
    // the locked folder itself can be reported.
    ASSERT_EQ(::chmod(tree.path("ws/locked").c_str(), 0), 0);

    // Packs all the conditions into one bool, since runWithPermissions passes on the check's
    // return value.
    auto run = [&] {
        Recorder rec;
        const auto result =
            FolderScanner("/nonexistent/exe").scanLocations({projects(tree.path("ws"))}, rec.callbacks());
        // The size is tested first, so result[0] is not read from an empty list.
        return result.size() == 1 && result[0].path == tree.path("ws/open/app/build")
               && rec.skipped == std::vector<std::string>{tree.path("ws/locked")};
    };
    EXPECT_TRUE(bntest::runWithPermissions(run));
    ::chmod(tree.path("ws/locked").c_str(), 0700);
}

TEST(FolderScannerWalk, CancelStopsTheWholeScan)
{
    bntest::FolderTree tree;
    for (int i = 0; i < 30; ++i) {
        tree.flutterProject("ws/p" + std::to_string(i));
        tree.file("ws/p" + std::to_string(i) + "/build/o", "1");
    }
    FolderScanner scanner("/nonexistent/exe");
    int progress = 0;
    bn::FolderScanCallbacks cb;
    cb.onProgress = [&](std::string_view) { ++progress; };
    // Tied to the progress count, so the cancel falls at a known point of the scan instead of
    // depending on time.
    cb.isCancelled = [&] { return progress >= 10; };
    EXPECT_THROW(scanner.scanLocations({projects(tree.path("ws"))}, cb), bn::FolderScanCancelled);
    // The tenth call makes isCancelled true and the next check ends the scan, so there is no
    // eleventh. The thirty projects offer far more than ten steps.
    EXPECT_EQ(progress, 10);  // checked before every folder and entry
}

// A "developer" grant is treated as a home folder: shared caches are looked up at their known
// places, and projects are sought in known start folders and directly in the home folder.
TEST(FolderScannerHome, SharedCachesAndHomeProjects)
{
    bntest::FolderTree home;
    // Gradle's shared caches.
    home.file(".gradle/caches/modules/jar", std::string(1000, 'j'));
    home.file(".gradle/wrapper/dists/gradle-8/zip", std::string(500, 'z'));
    // Dart's shared package cache.
    home.file(".pub-cache/hosted/pub.dev/http-1.0/lib", std::string(300, 'd'));
    // Xcode's DerivedData.
    const std::string dd = "Library/Developer/Xcode/DerivedData";
    // An empty info.plist is enough: its presence counts here, not its contents.
    home.file(dd + "/App-abc/info.plist", "");
    home.file(dd + "/App-abc/Build/Products/app", std::string(700, 'p'));
    home.file(dd + "/ModuleCache.noindex/m", "m");
    home.file(dd + "/Junk/file", "j");  // no info.plist: not DerivedData of a project
    // "Projects" is itself a Flutter project: walked once, as a start folder.
    home.flutterProject("Projects");
    // Projects can be reached as a start folder and as a project directly in the home folder; the
    // size check below shows that its build folder is listed once.
    home.file("Projects/build/o", "12");
    // A project directly in the home folder, and one in an unlisted folder.
    home.file("myapp/build.gradle", "");
    home.file("myapp/build/o", "123");
    home.flutterProject("Music/deep");
    // Music is not a start folder and the project lies one level below it, out of reach of the
    // look at the home folder's own children.
    home.file("Music/deep/build/o", "1");
    home.flutterProject(".hidden");
    // Directly in the home folder like myapp, yet it must not be offered: hidden folders are
    // passed over here as in the walk.
    home.file(".hidden/build/o", "1");

    FolderScanner scanner("/nonexistent/exe");
    Recorder rec;
    const auto result = scanner.scanLocations({FolderGrant{"h", home.root(), "developer", true}}, rec.callbacks());
    const std::set<std::pair<std::string, std::string>> expected{
        {".gradle/caches", "Gradle shared cache"},
        {".gradle/wrapper/dists", "Gradle downloads"},
        {".pub-cache", "Dart pub cache"},
        {dd + "/App-abc", "Xcode DerivedData"},
        {dd + "/ModuleCache.noindex", "Xcode shared cache"},
        {"Projects/build", "Flutter build"},
        {"myapp/build", "Gradle build"},
    };
    EXPECT_EQ(summary(home, result), expected);
    EXPECT_EQ(result.size(), expected.size());
    EXPECT_TRUE(rec.skipped.empty());
    for (const auto& f : result) {
        EXPECT_EQ(f.root, home.root());
        if (f.kind == "Gradle shared cache") {
            // The holder of the shared cache, not the home folder. FolderScannerAllowed expects
            // the same pairing, so a record from the scan also passes the kind rules.
            EXPECT_EQ(f.project, home.path(".gradle"));
        }
        // Covers both Xcode kinds in the result, the DerivedData of a project and the shared
        // cache; both name DerivedData itself as their project.
        if (f.kind.starts_with("Xcode")) {
            EXPECT_EQ(f.project, home.path(dd));
        }
    }
    // 1000 bytes, ahead of 700 for App-abc, 500 for the downloads and 300 for the pub cache.
    EXPECT_EQ(result.front().kind, "Gradle shared cache");  // largest first
}

TEST(FolderScannerHome, HomeFolderNamesInAnyLetterCaseAndLocalisedDocuments)
{
    bntest::FolderTree home;
    home.flutterProject("projects/app");
    home.file("projects/app/build/o", "1");
    // Two real folders whose names differ only in case, both on the list.
    home.file("code/lib/build.gradle", "");
    home.file("code/lib/build/o", "1");
    // Needs a file system that tells letter case apart; otherwise this lands in the "code" folder
    // made above.
    home.file("Code/other/settings.gradle", "");
    home.file("Code/other/.gradle/o", "1");
    // The Documents folder under its localised name.
    home.flutterProject("Dokumente/work/site");
    home.file("Dokumente/work/site/.dart_tool/o", "1");
    // This entry names Dokumente as the documents folder, and it is found through XDG_CONFIG_HOME,
    // which is pointed at this tree below.
    home.file(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    // Copied into a string, because the pointer from getenv may no longer be valid after setenv.
    // nullopt records that the variable was not set, which is restored differently from an empty
    // value.
    const std::optional<std::string> saved = oldConfig ? std::optional<std::string>(oldConfig) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", home.path(".config").c_str(), 1);

    FolderScanner scanner("/nonexistent/exe");
    Recorder rec;
    std::vector<std::string> walked;
    bn::FolderScanCallbacks callbacks = rec.callbacks();
    callbacks.onWalked = [&](const std::string& path) { walked.push_back(path); };
    const auto result = scanner.scanLocations({FolderGrant{"h", home.root(), "developer", true}}, callbacks);
    // The environment belongs to the whole process, so the old state is put back before the checks
    // and before another test runs.
    if (saved)
        ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");

    const std::set<std::pair<std::string, std::string>> expected{
        {"projects/app/build", "Flutter build"},
        {"code/lib/build", "Gradle build"},
        {"Code/other/.gradle", "Gradle project cache"},
        {"Dokumente/work/site/.dart_tool", "Dart cache"},
    };
    EXPECT_EQ(summary(home, result), expected);
    // The order of the walk is not under test. Sorting goes by byte value, which puts capitals
    // first: Code, Dokumente, code, projects.
    std::sort(walked.begin(), walked.end());
    EXPECT_EQ(walked, (std::vector<std::string>{home.path("Code"), home.path("Dokumente"), home.path("code"),
                                                home.path("projects")}));
}

}  // namespace
