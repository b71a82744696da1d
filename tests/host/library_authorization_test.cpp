// Which entries the library may report or act on, and re-validation.
#include <gtest/gtest.h>
#include <unistd.h>

#include "host/src/library/LibraryRules.h"
#include "library_fixture.h"

namespace {

using namespace library_test;
using bnhost::LibraryError;

class LibraryAuthorizationTest : public LibraryFixture {
protected:
    // Carries just the three keys that scope is decided on and no identity; identity is compared
    // by current() instead. An empty root stands for the home grant.
    engine::Value entry(const std::string& path, bool app = false, const std::string& root = "")
    {
        return engine::Value(engine::Map{{"root", root.empty() ? home : root}, {"path", path}, {"app", app}});
    }
    // Tells only whether a path came back, not which one; the tests of current() compare the path
    // itself.
    bool authorized(const engine::Value& e) { return scanner().authorizedPath(sent(e)).has_value(); }
};

// ok.txt is accepted first, so the refusals after it cannot come from a missing grant. Its three
// other spellings name that same existing file, which leaves the spelling as the reason.
TEST_F(LibraryAuthorizationTest, FileRefusals)
{
    write(home + "/Documents/ok.txt");
    write(home + "/Documents/.dot");
    write(home + "/Documents/.hidden/a");
    write(home + "/Documents/node_modules/a");
    write(home + "/Documents/build/a");
    write(home + "/Documents/S.photoslibrary/a");
    // This file beside proj/a is what sets proj apart from Documents, where a plain file passes.
    write(home + "/Documents/proj/pubspec.yaml");
    write(home + "/Documents/proj/a");
    write(home + "/Documents/Tool.app");
    write(home + "/Other/a");
    // Has to exist, or the refusal under the Library grant below could be put down to a missing
    // file.
    write(home + "/Library/a");
    EXPECT_TRUE(authorized(entry(home + "/Documents/ok.txt")));
    for (const std::string& refused :
         {home + "/Documents/ok.txt/", home + "/Documents/./ok.txt", home + "/Documents//ok.txt",
          home + "/Documents/.dot", home + "/Documents/.hidden/a", home + "/Documents/node_modules/a",
          home + "/Documents/build/a", home + "/Documents/S.photoslibrary/a", home + "/Documents/proj/a",
          home + "/Documents/Tool.app", home + "/Other/a", home + "/Documents/missing", home + "/Documents"})
        EXPECT_FALSE(authorized(entry(refused))) << refused;

    // A "files" grant of the home folder's Library folder still refuses it.
    grants.grant(home + "/Library", "files");
    // The root names the new grant, so the entry is judged against that one and not against home.
    EXPECT_FALSE(authorized(entry(home + "/Library/a", false, home + "/Library")));
    // A grant that is no longer active refuses its files.
    grants.forget(home);
    // The same entry passed at the top of the test; the withdrawn grant is what makes the
    // difference.
    EXPECT_FALSE(authorized(entry(home + "/Documents/ok.txt")));
    // "app" must be a boolean.
    EXPECT_FALSE(authorized(engine::Value(engine::Map{{"root", home}, {"path", home + "/Documents/ok.txt"}})));
}

// Both links lead to real files inside the granted home, so neither a missing target nor one out
// of scope explains the refusals.
TEST_F(LibraryAuthorizationTest, LinksOnTheWayToAFileAreRefused)
{
    write(home + "/Documents/ok.txt");
    write(home + "/Elsewhere/sub/a.txt");
    // Asserted because a link that was not made would be refused as a missing path, and the
    // expectation would pass for the wrong reason.
    ASSERT_EQ(::symlink((home + "/Elsewhere/sub").c_str(), (home + "/Documents/linked").c_str()), 0);
    ASSERT_EQ(::symlink((home + "/Documents/ok.txt").c_str(), (home + "/Documents/link.txt").c_str()), 0);
    EXPECT_FALSE(authorized(entry(home + "/Documents/linked/a.txt")));
    EXPECT_FALSE(authorized(entry(home + "/Documents/link.txt")));

    // The granted folder itself turned into a link since the scan: the file
    // is still there through the link, and refused.
    const engine::Value row = scanner().row(home + "/Documents/ok.txt", home, false).toValue();
    // The row is valid before the swap, which ties the later error to the swap alone.
    EXPECT_EQ(scanner().current(sent(row), false), home + "/Documents/ok.txt");
    // The rename must come first: symlink fails while something still exists under that name.
    // Renaming a parent folder leaves the file itself untouched.
    ASSERT_EQ(::rename(home.c_str(), (base + "/moved").c_str()), 0);
    ASSERT_EQ(::symlink((base + "/moved").c_str(), home.c_str()), 0);
    EXPECT_FALSE(authorized(entry(home + "/Documents/ok.txt")));
    // The error is about scope, not revisionChanged, although the row still describes the same
    // file.
    EXPECT_EQ(libraryError([&] { scanner().current(sent(row), false); }), LibraryError::outsideScope);
}

// Asks the scope rule directly, with a path and the home folder but no grant or entry.
TEST_F(LibraryAuthorizationTest, SystemLocationsAreNeverInScope)
{
    for (const char* path :
         {"/", "/home", "/media", "/mnt", "/run/media", "/etc/passwd", "/proc/1", "/usr/bin/x", "/var/lib/x",
          "/var/log/x", "/var/cache/x", "/lib64/x", "/boot/x", "/snap/x", "/System/x", "/private/var"})
        EXPECT_FALSE(bnhost::library::safeScope(path, home)) << path;
    EXPECT_FALSE(bnhost::library::safeScope(home + "/Library/x", home));
    EXPECT_TRUE(bnhost::library::safeScope(home + "/Documents/x", home));
    // Lies outside home and under /var, so neither of these is a reason to refuse by itself.
    EXPECT_TRUE(bnhost::library::safeScope("/var/tmp/x", home));
}

// Each refused name breaks one condition: depth, being the host's own program, running, not being
// an application, being a folder, being a link, or lying outside the root.
TEST_F(LibraryAuthorizationTest, ApplicationsAreAppImagesDirectlyInAnApplicationRoot)
{
    // An "applications" grant may be any folder; the home grant's roots are
    // its Applications folders in any letter case.
    const std::string apps = base + "/Programs";
    grants.grant(apps, "applications");
    for (const char* name : {"Fine.AppImage", "Sub/Nested.AppImage", "Mine.AppImage", "Running.AppImage"})
        makeApp(apps + "/" + name);
    // Has no .AppImage ending and is still accepted below, so the ending is not required.
    makeApp(apps + "/marked-only");
    write(apps + "/notes.txt");
    mkdirs(apps + "/Folder.AppImage");
    link(apps + "/Fine.AppImage", apps + "/Link.AppImage");
    mkdirs(home + "/applications");
    makeApp(home + "/applications/Lower.AppImage");
    makeApp(home + "/Documents/Stray.AppImage");
    // The host runs from another copy of Mine.AppImage.
    mkdirs(base + "/opt");
    makeApp(base + "/opt/Mine.AppImage");
    // The listed path is in another folder, yet apps/Mine.AppImage is refused too: comparing full
    // paths would not be enough to protect a copy of the host's program.
    ownPrograms = {base + "/opt/Mine.AppImage"};
    running = {apps + "/Running.AppImage"};

    const auto app = [&](const std::string& path, const std::string& root) { return entry(path, true, root); };
    EXPECT_TRUE(authorized(app(apps + "/Fine.AppImage", apps)));
    EXPECT_TRUE(authorized(app(apps + "/marked-only", apps)));
    EXPECT_TRUE(authorized(app(home + "/applications/Lower.AppImage", home)));
    for (const std::string& refused :
         {apps + "/Sub/Nested.AppImage", apps + "/Mine.AppImage", apps + "/Running.AppImage", apps + "/notes.txt",
          apps + "/Folder.AppImage", apps + "/Link.AppImage", base + "/opt/Mine.AppImage"})
        EXPECT_FALSE(authorized(app(refused, apps))) << refused;
    // Documents is not one of the home grant's application roots; the same file is accepted below
    // once it is asked for as a file.
    EXPECT_FALSE(authorized(app(home + "/Documents/Stray.AppImage", home)));
    // On the file side an AppImage is an ordinary file.
    EXPECT_TRUE(authorized(entry(home + "/Documents/Stray.AppImage")));
}

// One row is kept while the file, then the grant, changes under it. current() returns the path as
// long as the row still holds and otherwise reports which check failed.
TEST_F(LibraryAuthorizationTest, CurrentComparesTheIdentityOfFilesAndApplications)
{
    const std::string file = home + "/Documents/a.txt";
    write(file);
    engine::Value row = scanner().row(file, home, false).toValue();
    EXPECT_EQ(scanner().current(sent(row), false), file);

    // Copies every pair but the identity, so a row without one counts as changed rather than as
    // unchecked.
    engine::Map noIdentity;
    for (const auto& [k, v] : *row.asMap())
        if (*k.asString() != "identity")
            noIdentity.emplace_back(k, v);
    EXPECT_EQ(libraryError([&] { scanner().current(sent(engine::Value(noIdentity)), false); }),
              LibraryError::revisionChanged);
    write(file, "changed");
    EXPECT_EQ(libraryError([&] { scanner().current(sent(row), false); }), LibraryError::revisionChanged);
    grants.forget(home);
    // The row is stale by now as well, so this error shows that scope is decided before identity.
    EXPECT_EQ(libraryError([&] { scanner().current(sent(row), false); }), LibraryError::outsideScope);
    // Granted again because the application below is authorized through home's Applications
    // folder.
    grants.grant(home, "developer");

    // An application is measured again as the one file it is.
    const std::string app = home + "/Applications/Tool.AppImage";
    makeApp(app);
    const engine::Value appRow = scanner().row(app, home, true).toValue();
    EXPECT_EQ(scanner().current(sent(appRow), true), app);
    // Changes neither content nor modification time, only the mode and the status-change time, and
    // that is enough to make the row out of date.
    ASSERT_EQ(::chmod(app.c_str(), 0700), 0);
    EXPECT_EQ(libraryError([&] { scanner().current(sent(appRow), true); }), LibraryError::revisionChanged);
}

}  // namespace
