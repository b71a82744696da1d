// Folder grants: kinds and their rules, reuse, the settings file.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QByteArray>
#include <nlohmann/json.hpp>

#include "base/Fd.h"
#include "base/FileIdentity.h"
#include "base/MountPoints.h"
#include "base/NoFollow.h"
#include "bridge_fixture.h"
#include "host/src/grants/GrantBookmark.h"
#include "host/src/grants/GrantStore.h"

namespace {

using bridgetest::BridgeFixture;
using bridgetest::errorCode;
using bridgetest::errorMessage;
using bridgetest::textField;
using nlohmann::json;

class AccessTest : public BridgeFixture {
protected:
    void SetUp() override
    {
        // The base class has to run first, because home, root and settings are used by everything
        // below.
        BridgeFixture::SetUp();
        for (const char* dir : {"/Downloads", "/Documents", "/sub"})
            bridgetest::makeDir(home + dir);
        bridgetest::makeDir(root + "/elsewhere");
    }
    // Parses the file anew on each call, so it shows what is on disk at that moment. A missing or
    // broken file makes parse() throw, so call it only once the settings have been written.
    json stored() { return json::parse(bridgetest::readFile(settings)); }
    json records() { return stored()[bnhost::GrantStore::kKey]; }
    // Asks the running bridge instead of the file, so tests see the grants as the app is told
    // about them. A failed load gives a default Value, which is not a list.
    engine::Value locations()
    {
        const auto r = desktopNow("load");
        return r.isSuccess() ? *r.value().find("locations") : engine::Value();
    }
};

TEST_F(AccessTest, EachKindAcceptsOnlyItsFolder)
{
    // Created before start() because one of the accepted cases picks it.
    bridgetest::makeDir(home + "/Applications");
    start();
    struct Case {
        std::string kind, folder, error;
    };
    const std::string notHome = "Select your home folder, or use Folders → Add project folder for another location.";
    // An empty error marks a pick that must be accepted. The grants pile up over the loop: the 6
    // accepted cases give 6 records, and "elsewhere" counts twice because it is granted as both
    // applications and files.
    const std::vector<Case> cases = {
        {"developer", home + "/sub", notHome},
        {"developer", home, ""},
        {"downloads", home + "/Documents", "Select your Downloads folder."},
        {"downloads", home + "/Downloads", ""},
        {"applications", "/usr/share", "Select a folder of applications outside the system folders."},
        {"applications", home + "/Applications", ""},
        {"applications", root + "/elsewhere", ""},
        {"files", root + "/elsewhere", ""},
        {"files", "/usr/share", "Select a folder of personal files outside the system folders."},
        {"projects", home + "/sub/../Documents", ""},
        {"projects", "/usr", "Select a project or projects folder outside the system folders."},
    };
    for (const auto& c : cases) {
        const auto r = grantWith(c.kind, c.folder);
        if (c.error.empty()) {
            ASSERT_TRUE(r.isSuccess()) << c.kind << " " << errorMessage(r);
            EXPECT_EQ(textField(r, "kind"), c.kind);
            // The answer holds the resolved path, not the picked one: home + "/sub/../Documents"
            // comes back without the detour through sub.
            EXPECT_EQ(textField(r, "path"), bnhost::resolvedPath(c.folder));
            EXPECT_EQ(*bridgetest::field(r, "available"), engine::Value(true));
            EXPECT_EQ(textField(r, "id").size(), 36u);
        } else {
            EXPECT_EQ(errorCode(r), "wrongLocation") << c.kind << " " << c.folder;
            EXPECT_EQ(errorMessage(r), c.error);
        }
        // Checked after refusals as well as grants, since a bridge left busy by a wrong pick could
        // not be trusted to take the next request.
        EXPECT_FALSE(bridge->busy());
    }
    // The wrong picks stored nothing.
    EXPECT_EQ(records().size(), 6u);
}

TEST_F(AccessTest, TheDownloadsFolderIsTheOneUserDirsNames)
{
    const std::string downloads = home + "/Téléchargements";
    bridgetest::makeDir(downloads);
    bridgetest::makeDir(root + "/config");
    // Written before start(), so the bridge finds the setting from its first request on. $HOME in
    // the value stands for the home folder.
    bridgetest::writeFile(root + "/config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n");
    start();
    // home + "/Downloads" exists, created by SetUp, but the user-dirs entry names another folder,
    // so the usual name alone must not be enough.
    EXPECT_EQ(errorMessage(grantWith("downloads", home + "/Downloads")), "Select your Downloads folder.");
    // The refused request had already opened its panel at the configured folder.
    EXPECT_EQ(picker->lastPanel()->directory, downloads);
    const auto r = grantWith("downloads", downloads);
    ASSERT_TRUE(r.isSuccess()) << errorMessage(r);
    EXPECT_EQ(textField(r, "path"), downloads);
}

TEST_F(AccessTest, PanelSettingsPerKind)
{
    // Lower case on purpose: the applications panel must start in this folder under the name it
    // has on disk.
    bridgetest::makeDir(home + "/applications");
    start();
    struct Case {
        const char* kind;
        const char* title;
        std::string directory;
    };
    for (const Case& c :
         {Case{"developer", "Choose your home folder", home},
          Case{"applications", "Choose Applications", home + "/applications"},
          Case{"downloads", "Choose Downloads", home + "/Downloads"}, Case{"files", "Add a file location", home}}) {
        // Closing the panel without a choice is an ordinary outcome and is answered as a success,
        // not as an error.
        EXPECT_TRUE(grantWith(c.kind, "cancel").isSuccess());
        ASSERT_TRUE(picker->lastPanel());
        EXPECT_EQ(picker->lastPanel()->title, c.title);
        EXPECT_EQ(picker->lastPanel()->directory, c.directory);
        EXPECT_EQ(picker->lastPanel()->prompt, "Use this folder");
    }
    // Cancelled panels must leave no grants. The file may be absent altogether, and the check of
    // good() then keeps records() from parsing nothing and throwing.
    EXPECT_FALSE(std::ifstream(settings).good() && !records().empty());
}

TEST_F(AccessTest, UnreadableOrMissingPickIsDenied)
{
    start();
    // The picker returns a folder that does not exist. The pick has to be refused as a whole,
    // leaving the list empty.
    const auto r = grantWith("files", root + "/missing");
    EXPECT_EQ(errorCode(r), "denied");
    EXPECT_EQ(errorMessage(r), "Access could not be saved. Please try again.");
    EXPECT_TRUE(locations().asList()->empty());
}

TEST_F(AccessTest, FolderNameThatIsNotUtf8IsDeniedUnchanged)
{
    // The byte 0xff cannot occur in UTF-8, so this path has no exact form as JSON text. Denying it
    // avoids storing a path altered to fit, which would name a different folder.
    const std::string folder = root + "/bad\xff";
    bridgetest::makeDir(folder);
    start();
    EXPECT_EQ(errorCode(grantWith("files", folder)), "denied");
    EXPECT_TRUE(locations().asList()->empty());
}

TEST_F(AccessTest, ReuseRules)
{
    start();
    // A files grant of Documents does not serve "developer": the panel opens.
    ASSERT_TRUE(grantWith("files", home + "/Documents").isSuccess());
    EXPECT_TRUE(grantWith("developer", "cancel", true).isSuccess());
    // One panel for the files grant and one for this request, so the existing grant was not used.
    EXPECT_EQ(picker->openCount(), 2);

    // A files grant of the home folder becomes the developer grant.
    const auto filesHome = grantWith("files", home);
    ASSERT_TRUE(filesHome.isSuccess());
    // Taken after the home folder was picked, so an unchanged count later proves that a request
    // was served from a stored grant.
    const int panels = picker->openCount();
    const auto reused = desktopNow("grantAccess", engine::Value(engine::Map{{"kind", "files"}, {"reuse", true}}));
    ASSERT_TRUE(reused.isSuccess());
    EXPECT_EQ(textField(reused, "kind"), "developer");
    // The id stays the same while the kind changes: the record is upgraded in place, and an app
    // that remembered the id can go on using it.
    EXPECT_EQ(textField(reused, "id"), textField(filesHome, "id"));
    EXPECT_EQ(records().back()["kind"], "developer");

    // The developer grant serves "downloads" without a panel.
    const auto downloads =
        desktopNow("grantAccess", engine::Value(engine::Map{{"kind", "downloads"}, {"reuse", true}}));
    ASSERT_TRUE(downloads.isSuccess()) << errorCode(downloads) << errorMessage(downloads);
    EXPECT_EQ(textField(downloads, "kind"), "developer");
    EXPECT_EQ(picker->openCount(), panels);

    // "reuse" must be the boolean true.
    picker->answer("cancel");
    desktopNow("grantAccess", engine::Value(engine::Map{{"kind", "downloads"}, {"reuse", 1}}));
    EXPECT_EQ(picker->openCount(), panels + 1);
}

TEST_F(AccessTest, ApplicationsReuseNeedsReadableHomeApplications)
{
    start();
    ASSERT_TRUE(grantWith("developer", home).isSuccess());
    picker->answer("cancel");
    desktopNow("grantAccess", engine::Value(engine::Map{{"kind", "applications"}, {"reuse", true}}));
    // The developer grant covers the home folder, but there is no applications folder in it yet,
    // so the request falls back to a panel: the second one after the panel of the grant itself.
    EXPECT_EQ(picker->openCount(), 2);

    // Any letter case names the home's Applications folder.
    bridgetest::makeDir(home + "/applications");
    const auto r = desktopNow("grantAccess", engine::Value(engine::Map{{"kind", "applications"}, {"reuse", true}}));
    EXPECT_EQ(textField(r, "kind"), "developer");
    EXPECT_EQ(picker->openCount(), 2);
}

TEST_F(AccessTest, SameFolderAgainKeepsItsIdAndMovesLast)
{
    start();
    const auto first = grantWith("files", home + "/Documents");
    ASSERT_TRUE(grantWith("projects", home + "/sub").isSuccess());
    const auto again = grantWith("files", home + "/Documents");
    EXPECT_EQ(textField(again, "id"), textField(first, "id"));
    // Two records, not three: granting Documents again moved its record behind "projects" instead
    // of adding a copy.
    const json list = records();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["kind"], "projects");
    EXPECT_EQ(list[1]["id"], textField(first, "id"));
    // Another kind for the same folder is a second record.
    EXPECT_NE(textField(grantWith("projects", home + "/Documents"), "id"), textField(first, "id"));
}

TEST_F(AccessTest, FolderReplacedAtTheSamePathIsNotAvailable)
{
    start();
    const std::string folder = root + "/elsewhere";
    ASSERT_TRUE(grantWith("files", folder).isSuccess());
    ASSERT_EQ(::rmdir(folder.c_str()), 0);
    bridgetest::makeDir(root + "/placeholder");  // keeps the old inode number from being reused at once
    // The path is the same as before but the folder is a new one. A grant belongs to the folder
    // that was picked, so the path alone must not bring it back to life.
    bridgetest::makeDir(folder);
    const auto list = locations();
    // The stale grant stays in the list with its path, so the app can show what is no longer
    // available.
    ASSERT_EQ(list.asList()->size(), 1u);
    EXPECT_EQ(*list.asList()->front().find("available"), engine::Value(false));
    EXPECT_EQ(*list.asList()->front().find("path"), engine::Value(folder));

    // The vanished folder's grant becomes usable again only by a new grant.
    ASSERT_TRUE(grantWith("files", folder).isSuccess());
    // The first entry is the usable one, so the new grant replaced the stale record; had that been
    // kept, it would still stand in front.
    EXPECT_EQ(*locations().asList()->front().find("available"), engine::Value(true));
}

TEST_F(AccessTest, ForgetRemovesEveryRecordWithTheIdAndKeepsOthersWhole)
{
    start();
    const auto kept = grantWith("projects", home + "/sub");
    ASSERT_TRUE(kept.isSuccess());
    // The file is edited behind the back of the running bridge. The 4 locations counted below show
    // that it reads the file again on a load.
    json doc = stored();
    json& list = doc[bnhost::GrantStore::kKey];
    list[0]["note"] = "kept";
    list.push_back({{"id", "dup"}, {"kind", "files"}, {"path", "/x"}, {"bookmark", "AAAA"}});
    list.push_back({{"id", "odd"}, {"kind", "music"}, {"path", "/m"}, {"bookmark", "AAAA"}, {"extra", 1}});
    // This record has neither path nor bookmark. It must still be listed, and it must go together
    // with the other "dup", although only the id matches.
    list.push_back({{"id", "dup"}, {"kind", "projects"}});
    // A key that does not belong to the grants; rewriting the file must carry it over.
    doc["other.key"] = 7;
    bridgetest::writeFile(settings, doc.dump());
    ASSERT_EQ(locations().asList()->size(), 4u);

    EXPECT_TRUE(desktopNow("forgetAccess", engine::Value(engine::Map{{"id", "dup"}})).isSuccess());
    const json after = stored();
    EXPECT_EQ(after.value("other.key", 0), 7);
    const json& left = after[bnhost::GrantStore::kKey];
    // Four records less the two with the id "dup" leave the granted folder and the one of unknown
    // kind.
    ASSERT_EQ(left.size(), 2u) << after.dump();
    EXPECT_EQ(left[0].value("note", ""), "kept") << after.dump();
    // Compared as a whole, so fields the store has no use for, such as "extra", must survive the
    // rewrite as well.
    EXPECT_EQ(left[1], json({{"id", "odd"}, {"kind", "music"}, {"path", "/m"}, {"bookmark", "AAAA"}, {"extra", 1}}));

    // The record of an unknown kind is listed, with its own kind, unavailable.
    const auto list2 = locations();
    ASSERT_EQ(list2.asList()->size(), 2u);
    EXPECT_EQ(list2.asList()->at(1),
              engine::Value(engine::Map{{"id", "odd"}, {"kind", "music"}, {"path", "/m"}, {"available", false}}));
}

TEST_F(AccessTest, BrokenSettingsFileIsNeverWrittenAndGivesNoGrants)
{
    bridgetest::makeDir(root + "/config");
    bridgetest::makeDir(root + "/config/BrightNook");
    // Three kinds of damage: JSON that breaks off, valid JSON that is an array instead of an
    // object, and bytes that are not text at all.
    for (const std::string& broken : {std::string("{\"brightnook.desktop.locations.v1\": [ {\"id\": "),
                                      std::string("[1, 2]"), std::string("\xff\xfe")}) {
        bridgetest::writeFile(settings, broken);
        start();
        EXPECT_TRUE(locations().asList()->empty());
        EXPECT_EQ(errorCode(grantWith("files", home)), "denied");
        // Forgetting an unknown id succeeds even here, as there is nothing to remove and thus
        // nothing to write.
        EXPECT_TRUE(desktopNow("forgetAccess", engine::Value(engine::Map{{"id", "x"}})).isSuccess());
        // Compared byte by byte: whatever the user could still rescue from the damaged file must
        // be left as it was.
        EXPECT_EQ(bridgetest::readFile(settings), broken);
        EXPECT_FALSE(bridge->access().settingsUsable());
        // The bridge is taken down so that the next round starts a new one on the next broken
        // file.
        bridge.reset();
    }
}

// While another running copy holds the settings lock, granting access and
// opening the Trash wait for it on the worker: the window's thread goes on
// answering (here a progress probe) and both finish once the lock is free.
TEST_F(AccessTest, SettingsWorkWaitsForTheLockOffTheWindowThread)
{
    start();
    ASSERT_TRUE(grantWith("files", home).isSuccess());
    struct Case {
        const char* what;
        const char* channel;
        const char* method;
        engine::Value arguments;
    };
    const Case cases[] = {
        {"reused grant", protocol::kDesktopChannel, "grantAccess",
         engine::Value(engine::Map{{"kind", "files"}, {"reuse", true}})},
        {"Trash opened", protocol::kSystemChannel, "open", engine::Value(engine::Map{{"tool", "trash"}})},
    };
    for (const Case& c : cases) {
        // Opened without O_CREAT, so the lock file must exist by now; the bridge has already
        // worked with the settings through start() and the first grant.
        const int lock = ::open((settings + ".lock").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(lock, 0);
        // A flock belongs to the open file, not to the process. This separate open therefore
        // blocks the bridge in the same process just as a second running copy would.
        ASSERT_EQ(::flock(lock, LOCK_EX), 0);
        auto waiting = call(c.channel, c.method, c.arguments);
        auto probe = desktop("libraryProgressAvailable");
        // The probe was sent after the waiting call and yet is answered first. If the lock were
        // awaited on the window's thread, this answer could not come before the lock is released.
        EXPECT_EQ(probe.get().value(), engine::Value(true)) << c.what;
        EXPECT_FALSE(waiting.arrived()) << c.what;
        ::close(lock);
        // The lock went with its descriptor, so the pending call can now finish.
        ASSERT_TRUE(waiting.get().isSuccess()) << c.what << errorMessage(waiting.get());
        // A successful reply can still carry false as its value, so success alone does not show
        // that the work was done.
        EXPECT_NE(waiting.get().value(), engine::Value(false)) << c.what;
    }
}

// A settings file that is a link to a file that does not exist: access
// cannot be saved, and the answer says why and what to do.
TEST_F(AccessTest, DanglingSettingsLinkSaysWhyAccessIsNotSaved)
{
    bridgetest::makeDir(root + "/config");
    bridgetest::makeDir(root + "/config/BrightNook");
    const std::string target = root + "/dotfiles/brightnook.json";
    // symlink() does not check its target, so the link can be made although even the dotfiles
    // folder is missing.
    ASSERT_EQ(::symlink(target.c_str(), settings.c_str()), 0);
    start();
    const auto granted = grantWith("files", home);
    EXPECT_EQ(errorCode(granted), "denied");
    // The message names the target of the link, since that is the path the user has to create.
    EXPECT_NE(errorMessage(granted).find(target), std::string::npos) << errorMessage(granted);
    const auto notice = desktopNow("settingsNotice");
    ASSERT_TRUE(notice.value().isString());
    // The notice repeats the text of the denied grant, so both places give the same explanation.
    EXPECT_EQ(*notice.value().asString(), errorMessage(granted));

    // Once the target exists the link is written through.
    bridgetest::makeDir(root + "/dotfiles");
    bridgetest::writeFile(target, "{}");
    ASSERT_TRUE(grantWith("files", home).isSuccess());
    // Read from the target directly: had the save replaced the link with a plain file, the target
    // would still hold just "{}".
    EXPECT_NE(bridgetest::readFile(target).find(home), std::string::npos);
    EXPECT_TRUE(desktopNow("settingsNotice").value().isNull());
}

TEST_F(AccessTest, FirstRunWritesAnEmptyList)
{
    start();
    EXPECT_TRUE(locations().asList()->empty());
    // An empty array must actually be in the file. With the key absent, records() would give null,
    // which does not equal an empty array.
    EXPECT_EQ(records(), json::array());
}

TEST_F(AccessTest, DownloadsThroughALinkResolvesToItsTarget)
{
    // SetUp made a real Downloads folder; it has to go before a link can take its name.
    ASSERT_EQ(::rmdir((home + "/Downloads").c_str()), 0);
    bridgetest::makeDir(root + "/dl");
    ASSERT_EQ(::symlink((root + "/dl").c_str(), (home + "/Downloads").c_str()), 0);
    start();
    const auto viaLink = grantWith("downloads", home + "/Downloads");
    ASSERT_TRUE(viaLink.isSuccess()) << errorMessage(viaLink);
    // The target's path is stored, not the link's, which is why picking the target directly leads
    // to the same grant.
    EXPECT_EQ(textField(viaLink, "path"), root + "/dl");
    // The same folder picked directly is the same grant.
    EXPECT_EQ(textField(grantWith("downloads", root + "/dl"), "id"), textField(viaLink, "id"));
}

TEST_F(AccessTest, StrongestKindForAFolder)
{
    // Works on the store directly, without a bridge or a picker. reload() comes first so that the
    // grants are added to the state of the settings file.
    bnhost::GrantStore store(home, settings);
    store.reload();
    ASSERT_NO_THROW(store.grant(home, "files"));
    ASSERT_NO_THROW(store.grant(home, "developer"));
    ASSERT_NO_THROW(store.grant(home + "/Downloads", "projects"));
    ASSERT_NO_THROW(store.grant(home + "/Downloads", "downloads"));
    // Each folder has two grants, and kindFor() names the stronger: developer over files,
    // downloads over projects.
    EXPECT_EQ(store.kindFor(home), "developer");
    EXPECT_EQ(store.kindFor(home + "/Downloads"), "downloads");
    // The path is compared as it stands: a trailing slash already means no match, so callers must
    // pass the resolved form.
    EXPECT_EQ(store.kindFor(home + "/"), std::nullopt);
    EXPECT_EQ(store.activeGrants().size(), 4u);
    EXPECT_EQ(store.home(), home);
}

TEST_F(AccessTest, DeviceChangeWithSameBirthTimeIsRenewed)
{
    const std::string folder = home + "/Documents";
    const auto identity = bnhost::readIdentity(folder);
    // The file system may record no birth time. The renewal checked here rests on it, so the test
    // has nothing to compare in that case.
    if (!identity.birthSeconds)
        GTEST_SKIP() << "no birth time on this file system";
    // The device differs by one while inode and birth time match, as when a disk gets another
    // device number after a remount. In this notation a list of pairs that start with a string
    // becomes an object, whereas the two birth numbers stay an array.
    const json bookmark = {{"path", folder},
                           {"dev", identity.device + 1},
                           {"ino", identity.inode},
                           {"birth", {*identity.birthSeconds, identity.birthNanoseconds}}};
    const std::string encoded = QByteArray::fromStdString(bookmark.dump()).toBase64().toStdString();
    bridgetest::makeDir(root + "/config");
    bridgetest::makeDir(root + "/config/BrightNook");
    // The record gives "/old" as its path while the bookmark holds the real folder, so the test
    // can tell which of the two the store goes by.
    bridgetest::writeFile(
        settings,
        json({{bnhost::GrantStore::kKey, {{{"id", "g1"}, {"kind", "files"}, {"path", "/old"}, {"bookmark", encoded}}}}})
            .dump());
    bnhost::GrantStore store(home, settings);
    store.reload();
    ASSERT_EQ(store.activeGrants().size(), 1u);
    EXPECT_EQ(store.activeGrants()[0].id, "g1");
    const json record = records()[0];
    // The path was taken from the resolved bookmark and written back to the file, along with a new
    // bookmark for the current device. The id g1 is unchanged.
    EXPECT_EQ(record["path"], folder);
    EXPECT_NE(record["bookmark"], encoded);

    // With another birth time the same inode is another folder.
    json other = bookmark;
    // Only the birth time is wrong now, by one second; the device is set back to the true one. An
    // inode number can be reused after a deletion, so a match of device and inode is not enough.
    other["birth"] = {*identity.birthSeconds + 1, identity.birthNanoseconds};
    other["dev"] = identity.device;
    const auto bytes = other.dump();
    // resolveBookmark() takes the JSON bytes themselves; the base64 form is used only inside the
    // settings file.
    EXPECT_FALSE(bnhost::resolveBookmark(bnhost::BookmarkBytes(bytes.begin(), bytes.end())));
}

}  // namespace
