/*
 * Moves build folders to the Trash, restores them and deletes them on a real file system, checking
 * both the returned error and what is left on disk. The fixture makes a project in a temporary
 * home, then an authorization over the grants, then the operations that consult it. A trash call
 * yields a token that the test hands to restore, while refusals are compared through errorOf.
 * Tests that need a mount, a change of owner or an immutable file skip themselves where the system
 * does not allow it. The last part calls SafeRemoval directly, without any authorization.
 */
#include <regex>

#include "host/src/folders/BuildCacheFolderOperations.h"
#include "host/src/folders/FolderAuthorization.h"
#include "host/src/folders/SafeRemoval.h"
#include "tests/host/folders_fixture.h"

namespace {

using bnhost::BuildCacheFolderOperations;
using bnhost::FolderAuthorization;
using bnhost::FolderError;
using protocol::FolderItem;

// Each test starts with one project holding a build folder, and with a file outside it that must
// survive whatever is done to the project.
class FolderOperationsTest : public folders_test::TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        // The space in the name makes percent encoding visible in the info file, where it becomes
        // %20.
        project = home + "/my proj";
        write(project + "/pubspec.yaml");
        write(project + "/build/out/app.bin", "binary");
        write(home + "/outside/keep.txt", "keep");
        // The authorization comes first because the operations are built from it; it is also
        // declared first, so it is destroyed last.
        authorization.emplace(grants, "");
        operations.emplace(*authorization);
    }

    FolderItem buildOf(const std::string& projectPath) const
    {
        // Root, folder, project and kind, in that order. The root stays the granted home even when
        // the project lies on another mount below it.
        return FolderItem{home, projectPath + "/build", projectPath, "Flutter build"};
    }

    std::string trashFiles() const { return data + "/Trash/files"; }
    std::string trashInfo() const { return data + "/Trash/info"; }

    std::string project;
    std::optional<FolderAuthorization> authorization;
    std::optional<BuildCacheFolderOperations> operations;
};

// Gives a result's error in a form that can be compared directly. A success becomes a system error
// of -1, which no test here expects, so an operation that wrongly succeeds fails the comparison
// instead of dereferencing null.
template <typename T>
FolderError errorOf(const bnhost::FolderResult<T>& r)
{
    const FolderError* e = bnhost::failureOf(r);
    return e ? *e : FolderError{FolderError::Kind::system, -1};
}

TEST_F(FolderOperationsTest, TrashThenRestoreRoundTrip)
{
    const auto token = operations->trash(buildOf(project));
    ASSERT_TRUE(bnhost::succeeded(token));
    const std::string t = std::get<std::string>(token);
    // The token has the 8-4-4-4-12 form with hyphens, unlike the 32 plain hex digits that name the
    // removal in the info file.
    EXPECT_TRUE(std::regex_match(t, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
    EXPECT_FALSE(exists(project + "/build"));
    EXPECT_EQ(read(trashFiles() + "/build/out/app.bin"), "binary");

    const std::string info = read(trashInfo() + "/build.trashinfo");
    // The removal's identifier in a key of our own tells the next start
    // which info file its record reserved.
    const std::regex shape(
        "\\[Trash Info\\]\nPath=(.*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n"
        "X-BrightNook-Removal=[0-9a-f]{32}\n");
    std::smatch m;
    // regex_match must cover the whole text, so an extra line or a missing final newline fails
    // too.
    ASSERT_TRUE(std::regex_match(info, m, shape)) << info;
    // In the home's Trash the path is absolute. Only the space is encoded and the slashes stay, so
    // "my proj/build" reads "my%20proj/build".
    EXPECT_EQ(m[1].str(), home + "/my%20proj/build");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(trashInfo()), {}), 1) << "no draft is left";

    EXPECT_TRUE(bnhost::succeeded(operations->restore(t)));
    EXPECT_EQ(read(project + "/build/out/app.bin"), "binary");
    // Both halves of the Trash entry go with the restore; an info file left alone would describe
    // nothing.
    EXPECT_FALSE(exists(trashFiles() + "/build"));
    EXPECT_FALSE(exists(trashInfo() + "/build.trashinfo"));
    // A token restores once.
    EXPECT_EQ(errorOf(operations->restore(t)), FolderError::changed());
}

TEST_F(FolderOperationsTest, SecondTrashOfTheSameFolderIsRefused)
{
    ASSERT_TRUE(bnhost::succeeded(operations->trash(buildOf(project))));
    EXPECT_EQ(errorOf(operations->trash(buildOf(project))), FolderError::changed());
}

// Two folders named build share one Trash: the first keeps its name and the second becomes
// build.2, in files and in info alike. Each token must still lead to its own project.
TEST_F(FolderOperationsTest, SameNamesGetNumberedTrashNames)
{
    const std::string other = home + "/other";
    write(other + "/pubspec.yaml");
    write(other + "/build/b.txt", "other");
    const auto first = operations->trash(buildOf(project));
    const auto second = operations->trash(buildOf(other));
    ASSERT_TRUE(bnhost::succeeded(first) && bnhost::succeeded(second));
    EXPECT_EQ(read(trashFiles() + "/build.2/b.txt"), "other");
    EXPECT_TRUE(exists(trashInfo() + "/build.2.trashinfo"));
    // Restored in the opposite order, so the tokens cannot depend on the order of trashing, and
    // neither folder may return under its numbered name.
    EXPECT_TRUE(bnhost::succeeded(operations->restore(std::get<std::string>(second))));
    EXPECT_TRUE(bnhost::succeeded(operations->restore(std::get<std::string>(first))));
    EXPECT_EQ(read(other + "/build/b.txt"), "other");
    EXPECT_EQ(read(project + "/build/out/app.bin"), "binary");
}

TEST_F(FolderOperationsTest, RestoreConflictMovesNothingAndKeepsTheRecord)
{
    const std::string token = std::get<std::string>(operations->trash(buildOf(project)));
    // Writing this file creates the build folder anew, so the place the restore needs is taken.
    write(project + "/build/new.txt", "new");
    EXPECT_EQ(errorOf(operations->restore(token)), FolderError::changed());
    EXPECT_TRUE(operations->hasUndo(token));
    EXPECT_TRUE(exists(trashFiles() + "/build/out/app.bin"));
    EXPECT_EQ(read(project + "/build/new.txt"), "new");

    // With the place free again the same token works, which shows that the refused attempt used
    // nothing up.
    std::filesystem::remove_all(project + "/build");
    EXPECT_TRUE(bnhost::succeeded(operations->restore(token)));
    EXPECT_EQ(read(project + "/build/out/app.bin"), "binary");
}

// One trashed folder goes through several refusals in turn. Each obstacle is undone before the
// next, so that every error has a single cause.
TEST_F(FolderOperationsTest, RestoreRefusals)
{
    const std::string token = std::get<std::string>(operations->trash(buildOf(project)));

    // The parent became a link: refused, the folder stays in the Trash.
    std::filesystem::rename(project, home + "/moved");
    // The old path still leads to the same project, but now through a link, and that alone must be
    // enough to refuse.
    link(home + "/moved", project);
    EXPECT_EQ(errorOf(operations->restore(token)), FolderError::changed());
    EXPECT_TRUE(exists(trashFiles() + "/build"));
    ::unlink(project.c_str());
    std::filesystem::rename(home + "/moved", project);

    // The root's grant was forgotten.
    grants.forget(home);
    // The grant is looked up at the time of the restore; having been valid when the folder was
    // trashed is not enough.
    EXPECT_EQ(errorOf(operations->restore(token)), FolderError::changed());
    grants.grant(home, "developer");

    // Emptied from the Trash: said so, and the record stays.
    std::filesystem::remove_all(trashFiles() + "/build");
    const FolderError emptied = errorOf(operations->restore(token));
    EXPECT_EQ(emptied, FolderError::notInTrash());
    // The caller must be able to tell an emptied Trash from missing permission, since granting
    // access would not bring the folder back.
    EXPECT_FALSE(emptied.permissionRefusal());
    EXPECT_TRUE(operations->hasUndo(token));
    EXPECT_EQ(errorOf(operations->restore("no-such-token")), FolderError::changed());
}

TEST_F(FolderOperationsTest, FolderSwappedForALinkIsRefusedAndNothingOutsideIsTouched)
{
    std::filesystem::remove_all(project + "/build");
    // The checked path now leads to a folder with a file of its own. Following the link would
    // delete or move that file.
    link(home + "/outside", project + "/build");
    EXPECT_EQ(errorOf(operations->deletePermanently(buildOf(project))), FolderError::changed());
    EXPECT_EQ(errorOf(operations->trash(buildOf(project))), FolderError::changed());
    EXPECT_EQ(read(home + "/outside/keep.txt"), "keep");
    EXPECT_FALSE(exists(trashFiles() + "/build"));

    // The project folder itself swapped for a link to another Flutter project.
    const std::string real = home + "/real";
    // The link's target is a complete project with its own pubspec.yaml, so the refusal cannot
    // come from a missing project file.
    write(real + "/pubspec.yaml");
    write(real + "/build/keep.txt", "keep");
    std::filesystem::remove_all(project);
    link(real, project);
    EXPECT_EQ(errorOf(operations->deletePermanently(buildOf(project))), FolderError::changed());
    EXPECT_EQ(read(real + "/build/keep.txt"), "keep");
}

TEST_F(FolderOperationsTest, PermanentDeleteRemovesLinksNotTheirTargets)
{
    // One link to a folder and one to a file, at different depths. Descending into the first would
    // empty the outside folder.
    link(home + "/outside", project + "/build/dirlink");
    link(home + "/outside/keep.txt", project + "/build/out/filelink");
    // Several nested levels make sure that the removal works from the deepest entry up, since a
    // folder must be empty before it can be removed.
    write(project + "/build/deep/a/b/c/d/e.txt");
    EXPECT_TRUE(bnhost::succeeded(operations->deletePermanently(buildOf(project))));
    EXPECT_FALSE(exists(project + "/build"));
    EXPECT_EQ(read(home + "/outside/keep.txt"), "keep");
    EXPECT_TRUE(exists(project + "/pubspec.yaml"));
    // Already gone: the authorization's folder test fails.
    EXPECT_EQ(errorOf(operations->deletePermanently(buildOf(project))), FolderError::changed());
}

TEST_F(FolderOperationsTest, PermanentDeleteStopsAtAMountBoundary)
{
    // The mount lies inside the folder to delete, so the walk meets another file system halfway
    // down.
    const std::string mounted = project + "/build/mounted";
    if (!mountTmpfs(mounted))
        GTEST_SKIP() << "cannot mount here";
    write(mounted + "/data.txt", "other fs");
    const FolderError e = errorOf(operations->deletePermanently(buildOf(project)));
    EXPECT_EQ(e, FolderError::unavailable());
    // The file on the mount is what must survive. Nothing is claimed about the rest of the build
    // folder, which may be partly gone by then.
    EXPECT_EQ(read(mounted + "/data.txt"), "other fs");
}

TEST_F(FolderOperationsTest, PermanentDeleteReportsThePermissionRefusal)
{
    // An immutable file cannot be unlinked even by root, so the refusal also shows up when the
    // tests run with full rights.
    write(project + "/build/locked.txt", "locked");
    if (!makeImmutable(project + "/build/locked.txt"))
        GTEST_SKIP() << "chattr is not available";
    const FolderError e = errorOf(operations->deletePermanently(buildOf(project)));
    EXPECT_TRUE(e.permissionRefusal()) << static_cast<int>(e.kind) << " " << e.error;
    EXPECT_TRUE(exists(project + "/build/locked.txt"));
}

TEST_F(FolderOperationsTest, TrashFolderThatIsALinkIsRefused)
{
    mkdirs(home + "/elsewhere");
    // If the link were followed, the files and info folders would be created in elsewhere, which
    // is why it must still be empty afterwards.
    link(home + "/elsewhere", data + "/Trash");
    EXPECT_EQ(errorOf(operations->trash(buildOf(project))), FolderError::unavailable());
    EXPECT_TRUE(exists(project + "/build/out/app.bin"));
    EXPECT_TRUE(std::filesystem::is_empty(home + "/elsewhere"));

    // A link one level down (Trash/info) is refused as well.
    ::unlink((data + "/Trash").c_str());
    mkdirs(data + "/Trash/files");
    link(home + "/elsewhere", data + "/Trash/info");
    EXPECT_EQ(errorOf(operations->trash(buildOf(project))), FolderError::unavailable());
    EXPECT_TRUE(std::filesystem::is_empty(home + "/elsewhere"));
    // The refusal must come before the move: with info unusable, a folder moved to files would
    // have no record of its origin.
    EXPECT_TRUE(std::filesystem::is_empty(data + "/Trash/files"));
}

TEST_F(FolderOperationsTest, TrashFolderOfAnotherUserIsRefused)
{
    mkdirs(data + "/Trash/files");
    mkdirs(data + "/Trash/info");
    // Giving a folder to another user needs privileges, so an ordinary run ends here as skipped.
    if (::chown((data + "/Trash").c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "cannot change owners here";
    EXPECT_EQ(errorOf(operations->trash(buildOf(project))), FolderError::unavailable());
    EXPECT_TRUE(std::filesystem::is_empty(data + "/Trash/info"));
    EXPECT_TRUE(exists(project + "/build"));
}

// An immutable files folder takes no new entries while info stays writable. The info file can
// therefore be made, and then the move fails.
TEST_F(FolderOperationsTest, FailedMoveLeavesNoInfoFile)
{
    mkdirs(trashFiles());
    mkdirs(trashInfo());
    if (!makeImmutable(trashFiles()))
        GTEST_SKIP() << "chattr is not available";
    const FolderError e = errorOf(operations->trash(buildOf(project)));
    EXPECT_TRUE(e.permissionRefusal());
    // The reserved info file is taken back after the failed move; otherwise the Trash would list
    // an item it does not hold.
    EXPECT_TRUE(std::filesystem::is_empty(trashInfo()));
    EXPECT_TRUE(exists(project + "/build/out/app.bin"));
}

// A file name may have 255 bytes and ".trashinfo" takes 10, which leaves 245 for the name in
// files. The first case has 240 + 5 * 2 = 250 bytes; a cut at 245 would split the third two-byte
// character, so two of them stay and the name has 244. The second has 245 + 10 = 255 bytes and
// must lose at least 10 of its b's to keep the extension.
TEST_F(FolderOperationsTest, LongNamesAreShortenedInTheTrash)
{
    const std::string dd = home + "/Library/Developer/Xcode/DerivedData";
    struct Case {
        std::string name;
        std::string trashedEnd;  // how the name in Trash/files ends
    };
    const Case cases[] = {
        // 250 bytes ending in two-byte characters: cut on a character boundary.
        {std::string(240, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "a\xC3\xA9\xC3\xA9"},
        // 255 bytes with an extension: the part before it is shortened.
        {std::string(245, 'b') + ".xcarchive", "b.xcarchive"},
    };
    for (const Case& c : cases) {
        write(dd + "/" + c.name + "/info.plist");
        mkdirs(dd + "/" + c.name + "/Build");
        const FolderItem item{home, dd + "/" + c.name, dd, "Xcode DerivedData"};
        const auto token = operations->trash(item);
        ASSERT_TRUE(bnhost::succeeded(token));
        std::vector<std::string> infos, files;
        for (const auto& e : std::filesystem::directory_iterator(trashInfo()))
            infos.push_back(e.path().filename().string());
        for (const auto& e : std::filesystem::directory_iterator(trashFiles()))
            files.push_back(e.path().filename().string());
        // Exactly one entry in each folder, which holds for the second case only because the first
        // one was restored and left nothing behind.
        ASSERT_EQ(infos.size(), 1u);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_LE(infos[0].size(), 255u);
        EXPECT_EQ(infos[0], files[0] + ".trashinfo");
        EXPECT_TRUE(files[0].ends_with(c.trashedEnd)) << files[0];
        // The shortened name exists only in the Trash; the restore must bring back the full one.
        EXPECT_TRUE(bnhost::succeeded(operations->restore(std::get<std::string>(token))));
        EXPECT_TRUE(exists(dd + "/" + c.name + "/info.plist"));
        std::filesystem::remove_all(dd + "/" + c.name);
    }
}

// A rename cannot cross file systems, so an item on another mount needs a Trash on that mount.
// Both places for it are tried: .Trash-<uid> at the top, and <uid> inside a shared .Trash.
TEST_F(FolderOperationsTest, ItemOnAnotherMountGoesToThatMountsTrash)
{
    const std::string top = home + "/disk";
    if (!mountTmpfs(top))
        GTEST_SKIP() << "cannot mount here";
    const std::string uid = std::to_string(::geteuid());
    const std::string p = top + "/app";
    write(p + "/pubspec.yaml");
    write(p + "/build/x.txt", "x");

    // No usable shared .Trash (a link): the per-user folder.
    mkdirs(home + "/elsewhere");
    link(home + "/elsewhere", top + "/.Trash");
    const auto first = operations->trash(buildOf(p));
    ASSERT_TRUE(bnhost::succeeded(first)) << static_cast<int>(errorOf(first).kind) << " " << errorOf(first).error;
    EXPECT_EQ(read(top + "/.Trash-" + uid + "/files/build/x.txt"), "x");
    // Here the path is relative to the top of the mount, so the entry stays valid when the disk is
    // mounted elsewhere. The newlines on both sides pin the whole line.
    EXPECT_NE(read(top + "/.Trash-" + uid + "/info/build.trashinfo").find("\nPath=app/build\n"), std::string::npos);
    EXPECT_FALSE(exists(data + "/Trash/files/build"));
    EXPECT_TRUE(std::filesystem::is_empty(home + "/elsewhere"));
    // The folder must be back for the second half, which trashes the same item again.
    ASSERT_TRUE(bnhost::succeeded(operations->restore(std::get<std::string>(first))));
    EXPECT_EQ(read(p + "/build/x.txt"), "x");

    // A real sticky .Trash: the user's folder inside it.
    ::unlink((top + "/.Trash").c_str());
    // The mode is set in a separate step because chmod, unlike the creation of a folder, is not
    // narrowed by the umask. The leading 1 in 01777 is the sticky bit.
    mkdirs(top + "/.Trash");
    ::chmod((top + "/.Trash").c_str(), 01777);
    ASSERT_TRUE(bnhost::succeeded(operations->trash(buildOf(p))));
    EXPECT_EQ(read(top + "/.Trash/" + uid + "/files/build/x.txt"), "x");
}

// Only the top folder is immutable: the project below it could still be changed, so the failure
// comes from having no place for a Trash.
TEST_F(FolderOperationsTest, MountWithoutAWritableTopHasNoTrash)
{
    const std::string top = home + "/disk";
    if (!mountTmpfs(top))
        GTEST_SKIP() << "cannot mount here";
    const std::string p = top + "/app";
    write(p + "/pubspec.yaml");
    write(p + "/build/x.txt", "x");
    // Like a second disk whose top folder belongs to root: no .Trash, and no
    // way to make our own there.
    if (!makeImmutable(top))
        GTEST_SKIP() << "chattr is not available";

    const auto moved = operations->trash(buildOf(p));
    ASSERT_FALSE(bnhost::succeeded(moved));
    // The error names the volume, so the user learns where and why.
    EXPECT_EQ(errorOf(moved), FolderError::noTrashOn(top));
    EXPECT_EQ(read(p + "/build/x.txt"), "x");
    // The item must not end up in the home's Trash instead, which would mean copying it across
    // file systems.
    EXPECT_FALSE(exists(data + "/Trash/files/build"));
}

}  // namespace

namespace {

using bnhost::SafeRemoval;

// Adds nothing to TempHome; it gives these tests a suite name of their own.
class FolderPrimitivesTest : public folders_test::TempHome {};

TEST_F(FolderPrimitivesTest, RemovalRefusesAFolderThatIsNoLongerTheCheckedOne)
{
    write(home + "/checked/file.txt");
    write(home + "/other/file.txt", "other");
    // An O_PATH descriptor only marks the folder's place. The names below are looked up relative
    // to it, so the parent's own path is not walked again.
    bn::fs::UniqueFd parent(::open(home.c_str(), O_PATH | O_DIRECTORY));
    // The identity is taken before the swap, as a check done some time before the removal would
    // take it.
    const std::optional<bn::fs::FileIdentity> checked = bn::fs::identityAt(parent.get(), "checked");
    ASSERT_TRUE(checked);
    // The checked folder was replaced by another one under the same name.
    std::filesystem::rename(home + "/checked", home + "/checked-old");
    std::filesystem::rename(home + "/other", home + "/checked");
    // The name still matches but the identity does not, and the identity must decide.
    EXPECT_EQ(errorOf(SafeRemoval::removeTree(parent.get(), "checked", *checked)), FolderError::changed());
    EXPECT_EQ(read(home + "/checked/file.txt"), "other");
}

}  // namespace
