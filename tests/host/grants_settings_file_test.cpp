// The settings file under hostile contents, two running copies, links and
// crashed writers: no saved grant is ever lost or rewritten by accident.
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "bridge_fixture.h"
#include "host/src/grants/GrantStore.h"

namespace {

using bridgetest::BridgeFixture;
using bridgetest::errorCode;
using nlohmann::json;

// Looks at the settings file from two sides: records() parses what is on disk, while locations()
// asks the running bridge what it makes of it. Tests call start() themselves, so they can put a
// file or link in place beforehand.
class SettingsFileTest : public BridgeFixture {
protected:
    void SetUp() override
    {
        BridgeFixture::SetUp();
        bridgetest::makeDir(root + "/config");
        bridgetest::makeDir(root + "/config/BrightNook");
        for (const char* dir : {"/a", "/b"})
            bridgetest::makeDir(home + dir);
    }
    // Throws if the text is not JSON. A missing key gives a null, whose size is 0, so callers can
    // treat it like an empty list.
    json records() { return json::parse(bridgetest::readFile(settings))[bnhost::GrantStore::kKey]; }
    engine::Value locations()
    {
        const auto r = desktopNow("load");
        return r.isSuccess() ? *r.value().find("locations") : engine::Value();
    }
    // Uses lstat, so a link reports its own inode and not its target's. A path that cannot be
    // examined gives 0.
    static ino_t inodeOf(const std::string& path)
    {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    }
};

TEST_F(SettingsFileTest, UnreadableShapesAreKeptAsTheyAreAndGiveNoGrants)
{
    const std::string key = bnhost::GrantStore::kKey;
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The first two shapes hold this same record, so what differs is only where it stands and what
    // is next to it.
    const std::string grant = R"({"id": "A", "kind": "files", "path": "/x", "bookmark": "AAAA"})";
    // One bad element discards the whole list, and deep nesting under an unrelated key spoils the
    // file even though the grant list itself is fine and empty.
    for (const std::string& text : {
             "{\"" + key + "\": [" + grant + ", 1]}",  // one element is not a record
             "{\"" + key + "\": " + grant + "}",       // the key does not hold a list
             "{\"" + key + "\": " + deep + "}",        // nested far too deep
             "{\"other\": " + deep + ", \"" + key + "\": []}",
         }) {
        // The nested texts run to over 200,000 characters, so the trace is cut to the first 80.
        SCOPED_TRACE(text.substr(0, 80));
        bridgetest::writeFile(settings, text);
        start();
        EXPECT_TRUE(locations().asList()->empty());
        // A new grant is refused too, because storing it would mean overwriting contents that
        // could not be read.
        EXPECT_EQ(errorCode(grantWith("files", home + "/a")), "denied");
        EXPECT_EQ(bridgetest::readFile(settings), text);
        EXPECT_FALSE(bridge->access().settingsUsable());
        // The user is told which file, that it was kept, and what to do.
        const auto notice = desktopNow("settingsNotice");
        ASSERT_TRUE(notice.isSuccess());
        ASSERT_TRUE(notice.value().asString());
        EXPECT_EQ(*notice.value().asString(),
                  "The settings file " + settings +
                      " could not be read, so saved access is not used; it was kept unchanged. Fix or remove it, "
                      "then open BrightNook again.");
        // The bridge is torn down so that the next round's start() meets the new text afresh.
        bridge.reset();
    }
    // With no file at all there is nothing to report: the notice succeeds with null rather than
    // failing.
    std::filesystem::remove(settings);
    start();
    const auto fine = desktopNow("settingsNotice");
    ASSERT_TRUE(fine.isSuccess());
    EXPECT_TRUE(fine.value().isNull());
}

TEST_F(SettingsFileTest, TwoRunningCopiesKeepEachOthersGrants)
{
    constexpr int kPerCopy = 20;
    for (int i = 0; i < kPerCopy; ++i) {
        bridgetest::makeDir(home + "/a/" + std::to_string(i));
        bridgetest::makeDir(home + "/b/" + std::to_string(i));
    }
    // Each thread has its own store on the same file, so a grant must be merged with what the
    // other has written since. As both run in one process, a lock owned by the process, such as a
    // POSIX fcntl record lock, would not keep them apart.
    const auto copy = [&](const std::string& folder) {
        bnhost::GrantStore store(home, settings);
        store.reload();
        for (int i = 0; i < kPerCopy; ++i)
            store.grant(home + folder + "/" + std::to_string(i), "projects");
    };
    std::thread first(copy, "/a");
    std::thread second(copy, "/b");
    first.join();
    second.join();
    EXPECT_EQ(records().size(), 2u * kPerCopy);

    // A copy that read the file earlier forgets one grant and keeps the rest.
    bnhost::GrantStore early(home, settings);
    early.reload();
    bnhost::GrantStore late(home, settings);
    late.reload();
    late.grant(home + "/a", "files");
    // The file holds 40 records, then 41 after the late grant, and 40 again after this. Had early
    // written back only the list it read before, the new grant would be lost and 39 would remain.
    early.forget(records()[0]["id"]);
    EXPECT_EQ(records().size(), 2u * kPerCopy);
    EXPECT_EQ(records().back()["path"], home + "/a");
}

TEST_F(SettingsFileTest, LinkedSettingsFileIsWrittenThroughToItsTarget)
{
    bridgetest::makeDir(root + "/dotfiles");
    const std::string target = root + "/dotfiles/settings.json";
    bridgetest::writeFile(target, "{\"mine\": true}");
    ASSERT_EQ(::symlink(target.c_str(), settings.c_str()), 0);
    start();
    ASSERT_TRUE(grantWith("files", home + "/a").isSuccess());
    struct stat st {};
    ASSERT_EQ(::lstat(settings.c_str(), &st), 0);
    // Renaming a new file over the path would turn the link into a regular file, so the write has
    // to go to the target. The user's own key there must survive as well.
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    const json written = json::parse(bridgetest::readFile(target));
    EXPECT_EQ(written["mine"], true);
    EXPECT_EQ(written[bnhost::GrantStore::kKey].size(), 1u);
    std::vector<std::string> dotfiles;
    for (const auto& entry : std::filesystem::directory_iterator(root + "/dotfiles"))
        dotfiles.push_back(entry.path().filename().string());
    EXPECT_EQ(dotfiles, std::vector<std::string>{"settings.json"});
}

TEST_F(SettingsFileTest, UnchangedFileIsNotRewritten)
{
    start();
    ASSERT_TRUE(grantWith("files", home + "/a").isSuccess());
    // Hand-formatted: reading it changes nothing, so it stays byte for byte.
    const std::string edited = json::parse(bridgetest::readFile(settings)).dump(8) + "\n\n";
    bridgetest::writeFile(settings, edited);
    // Taken after the edit. It catches a file replaced by one with identical bytes, which
    // comparing the text alone would miss.
    const ino_t inode = inodeOf(settings);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(locations().asList()->size(), 1u);
    EXPECT_EQ(bridgetest::readFile(settings), edited);
    EXPECT_EQ(inodeOf(settings), inode);
}

TEST_F(SettingsFileTest, StaleTemporaryFilesOfKilledWritersAreRemoved)
{
    // Our own leftovers go from the folder written to: the settings folder,
    // or the target's folder of a linked settings file. Others' files stay.
    bridgetest::makeDir(root + "/dotfiles");
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "linked" : "direct");
        // Clears the file or link of the previous round; in the first round there may be nothing
        // to remove, which is not an error.
        std::filesystem::remove(settings);
        const std::string folder = linked ? root + "/dotfiles" : root + "/config/BrightNook";
        if (linked) {
            bridgetest::writeFile(folder + "/settings.json", "{}");
            ASSERT_EQ(::symlink((folder + "/settings.json").c_str(), settings.c_str()), 0);
        }
        for (const char* name : {"/settings.json.writing", "/.settings.json.0123abcd.writing"})
            bridgetest::writeFile(folder + name, "half");
        // Has the same hidden pattern and suffix but another base name, so cleaning up by suffix
        // alone would wrongly delete it.
        bridgetest::writeFile(folder + "/.other.json.0123abcd.writing", "not ours");
        start();
        ASSERT_TRUE(grantWith("files", home + "/a").isSuccess());
        EXPECT_FALSE(std::filesystem::exists(folder + "/settings.json.writing"));
        EXPECT_FALSE(std::filesystem::exists(folder + "/.settings.json.0123abcd.writing"));
        EXPECT_TRUE(std::filesystem::exists(folder + "/.other.json.0123abcd.writing"));
        EXPECT_EQ(records().size(), 1u);
        bridge.reset();
    }
}

TEST_F(SettingsFileTest, RefusedPicksStoreNothing)
{
    bridgetest::writeFile(home + "/file.txt", "x");
    // A check that simply opened the pick for reading would block here, as no writer is attached.
    ASSERT_EQ(::mkfifo((home + "/fifo").c_str(), 0600), 0);
    start();
    struct Case {
        std::string kind, picked, code;
    };
    // What is not a directory is denied, wherever it lies: /dev/null is outside home just as /usr
    // is, yet only the directories get wrongLocation.
    for (const Case& c : {Case{"files", home + "/file.txt", "denied"}, Case{"files", home + "/fifo", "denied"},
                          Case{"projects", "/dev/null", "denied"}, Case{"projects", "/", "wrongLocation"},
                          Case{"projects", "/usr", "wrongLocation"}, Case{"files", "/etc", "wrongLocation"},
                          Case{"projects", "/proc", "wrongLocation"}, Case{"projects", "/var/lib", "wrongLocation"}}) {
        EXPECT_EQ(errorCode(grantWith(c.kind, c.picked)), c.code) << c.picked;
        EXPECT_TRUE(locations().asList()->empty()) << c.picked;
    }
    // Refusals may leave no settings file at all, so its existence is tested before records()
    // tries to parse it.
    EXPECT_TRUE(!std::filesystem::exists(settings) || records().empty());
}

}  // namespace
