// Project recognition by marker files: Flutter's pubspec, Gradle's settings
// and build scripts, Xcode's project and workspace folders.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/features/build_caches/data/ProjectMarkers.h"
#include "tests/app/folder_test_fixture.h"

namespace {

// Ends with a newline, so text added after it starts a new line; the size cases below depend on
// that.
const std::string kFlutterPubspec = "name: app\ndependencies:\n  flutter:\n    sdk: flutter\n";

TEST(ProjectMarkers, FlutterProjectTable)
{
    struct Case {
        const char* name;
        std::string pubspec;  // empty: no file
        bool expected;
    };
    // Pubspec, "#" and padding add up to exactly 1048576 bytes, and one more "x" passes the limit.
    // The "#" turns the padding into a YAML comment, so both files mean the same and only the size
    // decides.
    const std::string padding(1048576 - kFlutterPubspec.size() - 1, 'x');
    const Case cases[] = {
        {"flutter sdk", kFlutterPubspec, true},
        {"quoted sdk", "dependencies:\n  flutter: {sdk: \"flutter\"}\n", true},
        {"exactly 1 MiB", kFlutterPubspec + "#" + padding, true},
        {"one byte more", kFlutterPubspec + "#" + padding + "x", false},
        {"plain Dart package", "name: pkg\ndependencies:\n  path: ^1.8.0\n", false},
        {"sdk under dev_dependencies", "dev_dependencies:\n  flutter:\n    sdk: flutter\n", false},
        {"other sdk", "dependencies:\n  flutter:\n    sdk: dart\n", false},
        {"flutter as version", "dependencies:\n  flutter: any\n", false},
        {"top level list", "- dependencies\n", false},
        {"malformed", "dependencies: [unclosed\n  flutter: {\n", false},
        {"no pubspec", "", false},
    };
    for (const auto& c : cases) {
        // A new tree for each case, so a pubspec from an earlier row cannot affect the "no
        // pubspec" one.
        bntest::FolderTree tree;
        tree.folder("app");
        if (!c.pubspec.empty())
            tree.file("app/pubspec.yaml", c.pubspec);
        EXPECT_EQ(bn::isFlutterProject(tree.path("app")), c.expected) << c.name;
    }

    // A pubspec that is a link, or a FIFO (which must not block), is not read.
    bntest::FolderTree tree;
    // The link's target is a valid Flutter pubspec, so the refusal can only come from the link
    // itself.
    tree.file("real.yaml", kFlutterPubspec);
    tree.folder("linked");
    tree.symlink("linked/pubspec.yaml", tree.path("real.yaml"));
    EXPECT_FALSE(bn::isFlutterProject(tree.path("linked")));
    tree.folder("fifo");
    // Nobody opens the other end, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo(tree.path("fifo/pubspec.yaml").c_str(), 0600), 0);
    EXPECT_FALSE(bn::isFlutterProject(tree.path("fifo")));
}

TEST(ProjectMarkers, GradleAndXcodeMarkers)
{
    for (const char* marker : {"settings.gradle", "settings.gradle.kts", "build.gradle", "build.gradle.kts"}) {
        bntest::FolderTree tree;
        // The file is empty: for Gradle the name alone is enough and the content does not matter.
        tree.file(std::string("g/") + marker, "");
        EXPECT_TRUE(bn::isGradleProject(tree.path("g"))) << marker;
    }
    {
        bntest::FolderTree tree;
        tree.folder("g/build.gradle");  // a folder is not a marker
        tree.file("elsewhere.gradle");
        // The target exists and is a regular file, so a check that followed links would wrongly
        // accept this marker.
        tree.symlink("g/settings.gradle", tree.path("elsewhere.gradle"));
        tree.file("g/build.gradle.txt");
        // A folder, a link and a longer file name sit side by side here; accepting any one of them
        // would make the result true.
        EXPECT_FALSE(bn::isGradleProject(tree.path("g")));
    }

    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::vector<std::string> folders;
        bool expected;
    };
    // The inner file has to fit the extension of its folder: project.pbxproj counts inside
    // .xcodeproj but not inside .xcworkspace.
    const Case cases[] = {
        {"project with pbxproj", {"x/App.xcodeproj/project.pbxproj"}, {}, true},
        {"workspace with contents", {"x/App.xcworkspace/contents.xcworkspacedata"}, {}, true},
        {"project without pbxproj", {"x/App.xcodeproj/other"}, {}, false},
        {"workspace without contents", {}, {"x/App.xcworkspace"}, false},
        {"pbxproj next to the wrong extension", {"x/App.xcworkspace/project.pbxproj"}, {}, false},
        {"xcodeproj that is a file", {"x/App.xcodeproj"}, {}, false},
        {"empty folder", {}, {"x"}, false},
    };
    for (const auto& c : cases) {
        bntest::FolderTree tree;
        for (const auto& f : c.files)
            tree.file(f);
        for (const auto& f : c.folders)
            tree.folder(f);
        // Makes sure the folder under test exists in every case, whatever the row lists.
        tree.folder("x");
        EXPECT_EQ(bn::isXcodeProject(tree.path("x")), c.expected) << c.name;
    }
}

}  // namespace
