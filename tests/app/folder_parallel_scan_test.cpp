// The parallel scan returns exactly what the sequential one does: the same
// folders in the same order, the same stamps, sizes and completeness, the
// same skipped folders in the same order, the same start folders walked and
// the same number of progress calls.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/features/build_caches/data/FolderScanner.h"
#include "tests/app/folder_test_fixture.h"

using bn::FolderGrant;
using bn::FolderScanner;
using bn::GeneratedFolder;

namespace {

struct Outcome {
    std::vector<GeneratedFolder> folders;
    std::vector<std::string> skipped;
    int walked = 0;
    long progress = 0;
};

Outcome scanWith(int threads, const std::vector<FolderGrant>& locations)
{
    bn::FolderScanLimits limits;
    limits.foldersPerStart = 60;   // the "Code" start folder has more
    limits.entriesPerFolder = 25;  // one build folder has more
    limits.threads = threads;
    Outcome out;
    bn::FolderScanCallbacks cb;
    cb.onProgress = [&](std::string_view) { ++out.progress; };
    cb.onSkipped = [&](const std::string& p) { out.skipped.push_back(p); };
    cb.onWalked = [&](const std::string&) { ++out.walked; };
    cb.isCancelled = [] { return false; };
    out.folders = FolderScanner("/nonexistent/exe", limits).scanLocations(locations, cb);
    return out;
}

bool same(const Outcome& a, const Outcome& b)
{
    if (a.folders.size() != b.folders.size() || a.skipped != b.skipped || a.walked != b.walked
        || a.progress != b.progress)
        return false;
    for (std::size_t i = 0; i < a.folders.size(); ++i) {
        const auto& x = a.folders[i];
        const auto& y = b.folders[i];
        if (x.root != y.root || x.path != y.path || x.project != y.project || x.kind != y.kind || x.stamp != y.stamp
            || x.bytes != y.bytes || x.files != y.files || x.complete != y.complete)
            return false;
    }
    return true;
}

TEST(FolderScanParallel, ReturnsExactlyWhatTheSequentialScanReturns)
{
    bntest::FolderTree home;
    // Shared caches of the home folder.
    home.file(".gradle/caches/modules/jar", std::string(1000, 'j'));
    home.file(".gradle/wrapper/dists/gradle-8/zip", std::string(500, 'z'));
    const std::string dd = "Library/Developer/Xcode/DerivedData";
    home.file(dd + "/App-abc/info.plist", "");
    home.file(dd + "/App-abc/Build/Products/app", std::string(700, 'p'));
    home.file(dd + "/ModuleCache.noindex/m", "m");
    // Many projects of every kind; equal sizes are ordered by path.
    for (int i = 0; i < 24; ++i) {
        const std::string p = "Projects/app" + std::to_string(i);
        home.flutterProject(p);
        home.file(p + "/build/out.bin", std::string(100 * (i % 5) + 1, 'b'));
        home.file(p + "/.dart_tool/cache", std::string(7, 'd'));
        // The android folder is a Gradle project too: its .gradle is found twice.
        home.file(p + "/android/settings.gradle", "");
        home.file(p + "/android/.gradle/g", std::string(i + 1, 'g'));
    }
    home.file("Projects/lib/build.gradle", "");
    home.file("Projects/lib/build/classes/A.class", std::string(40, 'c'));
    home.folder("Projects/ios/App.xcodeproj");
    home.file("Projects/ios/build/Release/app", std::string(90, 'x'));
    // Links: inside a build folder, and a project that is a link.
    home.symlink("Projects/app1/build/link", "out.bin");
    home.symlink("Projects/linked", "app2");
    // A name that is not UTF-8, as a project and inside a build folder.
    home.flutterProject("Projects/caf\xE9");
    home.file("Projects/caf\xE9/build/o", "1");
    home.file("Projects/app3/build/na\xEFve", "12");
    // A folder name of 255 bytes, and a pipe, inside build folders.
    home.file("Projects/app4/build/" + std::string(255, 'n') + "/f", "123");
    ASSERT_EQ(::mkfifo(home.path("Projects/app5/build/pipe").c_str(), 0644), 0);
    // More entries than the limit: incomplete.
    for (int i = 0; i < 30; ++i)
        home.file("Projects/app6/build/many/f" + std::to_string(i), "1");
    // Unreadable: a folder on the walk, and one inside a build folder.
    home.flutterProject("Projects/locked/app");
    home.file("Projects/locked/app/build/o", "1");
    home.file("Projects/app7/build/sealed/o", "1");
    // A start folder with more folders than the limit: left out, reported.
    for (int i = 0; i < 70; ++i)
        home.folder("Code/f" + std::to_string(i));
    home.flutterProject("Code/f0/app");
    home.file("Code/f0/app/build/o", "1");
    // A project directly in the home folder.
    home.file("myapp/build.gradle", "");
    home.file("myapp/build/o", "12345");

    ASSERT_EQ(::system(("chmod -R a+rX '" + home.root() + "'").c_str()), 0);
    ASSERT_EQ(::chmod(home.path("Projects/locked").c_str(), 0), 0);
    ASSERT_EQ(::chmod(home.path("Projects/app7/build/sealed").c_str(), 0), 0);

    // The home grant, and a projects grant inside it: its folders are the
    // home grant's already.
    const std::vector<FolderGrant> locations{{"h", home.root(), "developer", true},
                                             {"p", home.path("Projects/app8"), "projects", true}};
    auto check = [&] {
        const Outcome sequential = scanWith(1, locations);
        // The fixture reaches what it means to: skips, an incomplete folder, a failed start.
        bool incomplete = false;
        for (const auto& folder : sequential.folders)
            incomplete = incomplete || !folder.complete;
        if (sequential.folders.size() < 70 || sequential.skipped.size() < 3 || !incomplete)
            return false;
        for (int threads : {2, 4, 8}) {
            for (int round = 0; round < 3; ++round) {
                if (!same(sequential, scanWith(threads, locations)))
                    return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(bntest::runWithPermissions(check));
    ::chmod(home.path("Projects/locked").c_str(), 0700);
    ::chmod(home.path("Projects/app7/build/sealed").c_str(), 0700);
}

TEST(FolderScanParallel, CancelStopsTheWorkers)
{
    bntest::FolderTree tree;
    for (int i = 0; i < 20; ++i) {
        tree.flutterProject("ws/p" + std::to_string(i));
        for (int f = 0; f < 50; ++f)
            tree.file("ws/p" + std::to_string(i) + "/build/o" + std::to_string(f), "1");
    }
    bn::FolderScanLimits limits;
    limits.threads = 4;
    long progress = 0;
    bn::FolderScanCallbacks cb;
    cb.onProgress = [&](std::string_view) { ++progress; };
    cb.isCancelled = [&] { return progress >= 300; };
    EXPECT_THROW(
        FolderScanner("/nonexistent/exe", limits).scanLocations({{"p", tree.path("ws"), "projects", true}}, cb),
        bn::FolderScanCancelled);
    EXPECT_LT(progress, 1000);  // well before the 1,000 files
}

}  // namespace
