/*
 * Checks which folder items FolderAuthorization accepts and which it refuses. The fixture builds a
 * tree of small projects and caches under a temporary home, with one grant on the home and one on
 * a project inside it. A table test then asks about single items in that tree, and further tests
 * cover items given as an engine map, a grant that is forgotten and a project below a system
 * folder. The items are only judged here, not removed, so the table rows can share one tree.
 */
#include "host/src/folders/FolderAuthorization.h"

#include "tests/host/folders_fixture.h"

namespace {

using bnhost::FolderAuthorization;
using protocol::FolderItem;

class FolderAuthorizationTest : public folders_test::TempHome {
protected:
    // The base SetUp has to run first: it fills in home, on which the paths below are built, and
    // adds the grant on the home folder.
    void SetUp() override
    {
        TempHome::SetUp();
        const std::string& h = home;
        write(h + "/proj/pubspec.yaml");
        mkdirs(h + "/proj/build");
        mkdirs(h + "/proj/.dart_tool");
        mkdirs(h + "/proj/android/.gradle");
        write(h + "/proj2/pubspec.yaml");
        mkdirs(h + "/proj2/build");
        write(h + "/gproj/settings.gradle");
        mkdirs(h + "/gproj/build");
        mkdirs(h + "/gproj/.gradle");
        // Markers of both tools sit side by side, so a Gradle build must be accepted even where a
        // pubspec is present.
        write(h + "/both/pubspec.yaml");
        write(h + "/both/build.gradle");
        mkdirs(h + "/both/build");
        write(h + "/xproj/App.xcodeproj/project.pbxproj");
        mkdirs(h + "/xproj/build");
        // A bare .xcodeproj folder with no project.pbxproj in it, unlike xproj above, so the name
        // alone must not count as a marker.
        mkdirs(h + "/xbad/App.xcodeproj");
        mkdirs(h + "/xbad/build");
        write(h + "/xws/App.xcworkspace/contents.xcworkspacedata");
        mkdirs(h + "/xws/build");
        mkdirs(h + "/fakepub/build");
        // The link's target is a real pubspec, so a check that follows links would accept this
        // project. The refusal has to come from looking at the link itself.
        link(h + "/proj/pubspec.yaml", h + "/fakepub/pubspec.yaml");
        link(h + "/proj", h + "/linkproj");
        write(h + "/proj3/pubspec.yaml");
        // Here the marker is a real file and the item is the link. Accepting it would mean acting
        // on proj's build folder under proj3's name.
        link(h + "/proj/build", h + "/proj3/build");
        mkdirs(h + "/.gradle/caches");
        mkdirs(h + "/.gradle/wrapper/dists");
        mkdirs(h + "/.pub-cache/hosted");
        mkdirs(h + "/proj/.pub-cache");
        const std::string dd = h + "/Library/Developer/Xcode/DerivedData";
        // App-abc has an info.plist and NoInfo-abc has none; otherwise both are direct children of
        // DerivedData holding a Build folder.
        write(dd + "/App-abc/info.plist");
        mkdirs(dd + "/App-abc/Build");
        mkdirs(dd + "/NoInfo-abc/Build");
        mkdirs(dd + "/ModuleCache.noindex/Sub");
        write(h + "/selfproj/pubspec.yaml");
        // An ordinary Flutter project in every other way. It is refused only because the table
        // test names the bin folder as the host's own.
        mkdirs(h + "/selfproj/build/bin");
        // Adds a second grant beside the one on home, so an item in proj can name either folder as
        // its root. proj2 gets no grant of its own, which the "root that is no grant" row relies
        // on.
        grants.grant(h + "/proj", "projects");
    }
};

struct Case {
    const char* name;
    // In the order FolderItem takes them: the granted folder, the item itself, the project folder
    // it belongs to, and the label. The label must match exactly: "Xcode build" passes for xproj
    // while "Xcode Build" does not.
    std::string root, path, project, kind;
    bool expected;
};

TEST_F(FolderAuthorizationTest, LabelAndPathRules)
{
    const std::string H = home;
    const std::string DD = H + "/Library/Developer/Xcode/DerivedData";
    // Many refused rows differ from an accepted one in a single point, which shows the rule at
    // work. For example, with root home/proj the path home/proj2/build also starts with the text
    // "home/proj", so a plain text prefix test would let it through; the comparison has to respect
    // whole path components.
    const std::vector<Case> cases = {
        {"flutter build", H, H + "/proj/build", H + "/proj", "Flutter build", true},
        {"dart cache", H, H + "/proj/.dart_tool", H + "/proj", "Dart cache", true},
        {"gradle cache of a flutter project", H, H + "/proj/android/.gradle", H + "/proj", "Gradle cache", true},
        {"flutter build under a project grant", H + "/proj", H + "/proj/build", H + "/proj", "Flutter build", true},
        {"path equals root", H + "/proj", H + "/proj", H + "/proj", "Flutter build", false},
        {"root with trailing slash", H + "/", H + "/proj/build", H + "/proj", "Flutter build", false},
        {"root that is no grant", H + "/proj2", H + "/proj2/build", H + "/proj2", "Flutter build", false},
        {"relative path", H, "proj/build", H + "/proj", "Flutter build", false},
        {"dot component", H, H + "/proj/./build", H + "/proj", "Flutter build", false},
        {"dot-dot component", H, H + "/proj2/../proj/build", H + "/proj", "Flutter build", false},
        {"trailing slash", H, H + "/proj/build/", H + "/proj", "Flutter build", false},
        {"double slash", H, H + "/proj//build", H + "/proj", "Flutter build", false},
        {"sibling with a common prefix", H + "/proj", H + "/proj2/build", H + "/proj2", "Flutter build", false},
        {"project outside the root", H + "/proj", H + "/proj/build", H + "/proj2", "Flutter build", false},
        {"project reached through a link", H, H + "/linkproj/build", H + "/linkproj", "Flutter build", false},
        {"item that is a link to a folder", H, H + "/proj3/build", H + "/proj3", "Flutter build", false},
        {"flutter build without pubspec", H, H + "/gproj/build", H + "/gproj", "Flutter build", false},
        {"pubspec that is a link", H, H + "/fakepub/build", H + "/fakepub", "Flutter build", false},
        {"flutter build at the wrong place", H, H + "/proj/.dart_tool", H + "/proj", "Flutter build", false},
        {"gradle build", H, H + "/gproj/build", H + "/gproj", "Gradle build", true},
        {"gradle build of a flutter+gradle project", H, H + "/both/build", H + "/both", "Gradle build", true},
        {"gradle project cache", H, H + "/gproj/.gradle", H + "/gproj", "Gradle project cache", true},
        {"gradle build without markers", H, H + "/proj/build", H + "/proj", "Gradle build", false},
        {"xcode build", H, H + "/xproj/build", H + "/xproj", "Xcode build", true},
        {"xcode build, project without pbxproj", H, H + "/xbad/build", H + "/xbad", "Xcode build", false},
        {"xcode build next to a workspace", H, H + "/xws/build", H + "/xws", "Xcode build", true},
        {"label in another case", H, H + "/xproj/build", H + "/xproj", "Xcode Build", false},
        {"unknown label", H, H + "/xproj/build", H + "/xproj", "Cache", false},
        {"gradle shared cache", H, H + "/.gradle/caches", H + "/.gradle", "Gradle shared cache", true},
        {"gradle downloads", H, H + "/.gradle/wrapper/dists", H + "/.gradle", "Gradle downloads", true},
        {"dart pub cache", H, H + "/.pub-cache", H, "Dart pub cache", true},
        {"dart pub cache of a project", H, H + "/proj/.pub-cache", H + "/proj", "Dart pub cache", false},
        {"dart pub cache under a project grant", H + "/proj", H + "/.pub-cache", H, "Dart pub cache", false},
        {"gradle shared cache under a project grant", H + "/proj", H + "/.gradle/caches", H + "/.gradle",
         "Gradle shared cache", false},
        {"gradle shared cache with another project", H, H + "/proj/build", H + "/proj", "Gradle shared cache", false},
        {"derived data child", H, DD + "/App-abc", DD, "Xcode DerivedData", true},
        {"derived data child without info.plist", H, DD + "/NoInfo-abc", DD, "Xcode DerivedData", false},
        {"derived data grandchild", H, DD + "/App-abc/Build", DD, "Xcode DerivedData", false},
        {"module cache as shared cache", H, DD + "/ModuleCache.noindex", DD, "Xcode shared cache", true},
        {"module cache as derived data", H, DD + "/ModuleCache.noindex", DD, "Xcode DerivedData", false},
        {"other child as shared cache", H, DD + "/App-abc", DD, "Xcode shared cache", false},
        {"shared cache below its place", H, DD + "/ModuleCache.noindex/Sub", DD + "/ModuleCache.noindex",
         "Xcode shared cache", false},
        {"folder that does not exist", H, H + "/proj2/.dart_tool", H + "/proj2", "Dart cache", false},
        {"build folder holding the host", H, H + "/selfproj/build", H + "/selfproj", "Flutter build", false},
    };
    // The second argument is the host's own folder. It lies inside selfproj/build, so removing
    // that build folder would take the host with it; no other row's path contains it.
    const FolderAuthorization authorization(grants, home + "/selfproj/build/bin");
    // EXPECT lets the remaining rows run after a mismatch, and the row's name tells which one
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(authorization.authorized(FolderItem{c.root, c.path, c.project, c.kind}), c.expected) << c.name;

    // The host's own folder itself is refused too.
    const FolderAuthorization inside(grants, home + "/proj/build");
    // The same item is accepted in the first table row, so the host folder given above is what
    // turns the answer.
    EXPECT_FALSE(inside.authorized(FolderItem{H, H + "/proj/build", H + "/proj", "Flutter build"}));
}

TEST_F(FolderAuthorizationTest, ReadsOnlyTextKeysOfTheMap)
{
    const FolderAuthorization authorization(grants, "");
    using engine::Value;
    // Builds a complete item in map form where only the kind varies. The negative byte count is
    // there to show that a number under another key does not affect the answer.
    const auto item = [&](Value kind) {
        return Value(engine::Map{{Value("root"), Value(home)},
                                 {Value("path"), Value(home + "/proj/build")},
                                 {Value("project"), Value(home + "/proj")},
                                 {Value("kind"), std::move(kind)},
                                 {Value("bytes"), Value::integer(-5)}});
    };
    EXPECT_TRUE(authorization.authorized(item(Value("Flutter build"))));
    // A kind of the wrong type is refused, not converted to text.
    EXPECT_FALSE(authorization.authorized(item(Value::integer(1))));
    // Missing keys and a value that is no map at all must both end in a plain refusal.
    EXPECT_FALSE(authorization.authorized(Value(engine::Map{{Value("root"), Value(home)}})));
    EXPECT_FALSE(authorization.authorized(Value("not a map")));
}

TEST_F(FolderAuthorizationTest, ForgottenGrantNoLongerCounts)
{
    const FolderAuthorization authorization(grants, "");
    // The root is the project, not home. The home grant stays after the forget and still covers
    // this path, so the refusal shows that the root itself must be a current grant.
    const FolderItem item{home + "/proj", home + "/proj/build", home + "/proj", "Flutter build"};
    EXPECT_TRUE(authorization.authorized(item));
    // The authorization object was made before this call, so it has to look the grants up on each
    // question and not keep a list from its construction.
    grants.forget(home + "/proj");
    EXPECT_FALSE(authorization.authorized(item));
}

}  // namespace

namespace {

// A grant inside a system folder authorizes nothing there, even a project
// that is otherwise in order.
TEST(FolderAuthorizationSystemFolders, ProjectInsideASystemTreeIsRefused)
{
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/var/cache/bn-auth-XXXXXX";
    if (!::mkdtemp(pattern))
        GTEST_SKIP() << "cannot write to /var/cache here";
    const std::string root = pattern;
    bntest::writeFile(root + "/proj/pubspec.yaml");
    std::filesystem::create_directories(root + "/proj/build");
    folders_test::FakeGrants grants;
    // The folder is both home and grant, and the project has its pubspec and build folder, which
    // leaves the location as the reason to refuse.
    grants.homePath = root;
    grants.grant(root, "projects");
    const bnhost::FolderAuthorization authorization(grants, "");
    // EXPECT, not ASSERT, so that the cleanup below still runs when the check fails.
    EXPECT_FALSE(authorization.authorized(FolderItem{root, root + "/proj/build", root + "/proj", "Flutter build"}));
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

}  // namespace
