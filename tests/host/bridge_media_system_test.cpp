// The media channel ("localStatePath", "storage") and the system channel's "open".
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <QStringList>
#include <QtGlobal>

#include "bridge_fixture.h"
#include "host/src/bridge/BridgeMethods.h"

namespace {

using bridgetest::BridgeFixture;
using bridgetest::errorCode;

// Sends method calls over the media and system channels and checks the replies, the log lines and
// the requests that reach the file opener. The helpers wait for the reply, so a test reads as a
// plain sequence of calls and checks. Options such as the home folder or the program lookup are
// set before start(). The fixture's opener both records requests and supplies their outcome;
// clearing that record between calls lets a count speak for the latest call alone.
class MediaSystemTest : public BridgeFixture {
protected:
    engine::MethodResult media(const std::string& method) { return call(protocol::kMediaChannel, method).get(); }
    engine::MethodResult open(engine::Value arguments, const std::string& method = "open")
    {
        return call(protocol::kSystemChannel, method, std::move(arguments)).get();
    }
    static engine::Value tool(const char* name) { return engine::Value(engine::Map{{"tool", name}}); }
};

TEST_F(MediaSystemTest, StorageReportsTheHomeFileSystem)
{
    start();
    const auto r = media("storage");
    ASSERT_TRUE(r.isSuccess());
    struct statvfs st {};
    ASSERT_EQ(::statvfs(home.c_str(), &st), 0);
    const auto& map = *r.value().asMap();
    // The entries are checked by position, so their order is part of the reply as well as their
    // names.
    ASSERT_EQ(map.size(), 4u);
    EXPECT_EQ(map[0].first, engine::Value("capacity"));
    // statvfs counts blocks in units of f_frsize, so the product is bytes: 1000 blocks of 4096
    // make 4096000.
    EXPECT_EQ(map[0].second, engine::Value(static_cast<std::int64_t>(st.f_blocks * st.f_frsize)));
    EXPECT_EQ(map[1].first, engine::Value("available"));
    ASSERT_TRUE(map[1].second.asInt());
    // Free space moves with the machine; it stays within a few MiB here.
    EXPECT_NEAR(static_cast<double>(*map[1].second.asInt()), static_cast<double>(st.f_bavail * st.f_frsize),
                64.0 * 1024 * 1024);
    EXPECT_EQ(map[2], std::make_pair(engine::Value("label"), engine::Value("Computer storage")));
    // The free blocks, the system's reserve too: df's used is capacity less these.
    EXPECT_EQ(map[3].first, engine::Value("free"));
    ASSERT_TRUE(map[3].second.asInt());
    EXPECT_NEAR(static_cast<double>(*map[3].second.asInt()), static_cast<double>(st.f_bfree * st.f_frsize),
                64.0 * 1024 * 1024);
    // Both figures come from one reply, so no tolerance is needed: with 100 blocks free and 5 of
    // them reserved, 95 are available.
    EXPECT_GE(*map[3].second.asInt(), *map[1].second.asInt());
}

// An error reply is also logged under the host's category, with its channel
// and method, so a failure a user saw can be found afterwards.
TEST_F(MediaSystemTest, StorageOfAMissingHomeIsUnavailableAndLogged)
{
    options().home = root + "/gone";
    start();
    // Static because a message handler is a plain function pointer, so the lambda can capture
    // nothing. The list outlives the test body, hence the clear.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler before =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
            // Messages of other categories, Qt's own among them, would break the exact comparison
            // below.
            if (QByteArray(context.category) == "brightnook.host")
                logged << message;
        });
    const auto r = media("storage");
    // The earlier handler goes back before the checks, so nothing logged later lands in the list.
    qInstallMessageHandler(before);
    EXPECT_EQ(errorCode(r), "unavailable");
    EXPECT_EQ(bridgetest::errorMessage(r), "Storage is unavailable.");
    EXPECT_EQ(logged, QStringList{"app.brightnook/media storage failed: unavailable Storage is unavailable."});
}

TEST_F(MediaSystemTest, LocalStatePathCreatesOnlyTheDataFolder)
{
    start();
    const auto r = media("localStatePath");
    ASSERT_TRUE(r.isSuccess());
    EXPECT_EQ(r.value(), engine::Value(root + "/data/BrightNook/local-state.json"));
    struct stat st {};
    ASSERT_EQ(::stat((root + "/data").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: the owner has full access,
    // group and others none.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The reply names a file in this folder, yet asking for the path must not create the folder.
    EXPECT_NE(::stat((root + "/data/BrightNook").c_str(), &st), 0);
}

TEST_F(MediaSystemTest, LocalStatePathUnavailableWhenTheFolderIsUnusable)
{
    // A regular file used as a parent: no folder can be made below it, whatever the permissions.
    bridgetest::writeFile(root + "/file", "x");
    start();
    // A folder that cannot be made, and one whose name is not UTF-8 (the app
    // would read it as another path).
    for (const std::string& data : {root + "/file/data", root + "/d\xff"}) {
        // Set after start() and again for the second folder, so the expected replies depend on the
        // host reading the variable at each request.
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data));
        const auto r = media("localStatePath");
        EXPECT_EQ(errorCode(r), "unavailable") << data;
        EXPECT_EQ(bridgetest::errorMessage(r), "Local settings are unavailable.") << data;
        struct stat st {};
        // The second name is a legal one on Linux, so making the folder would succeed; it has to
        // be turned down before anything is created.
        EXPECT_NE(::stat(data.c_str(), &st), 0) << data;
    }
}

// A method the host does not have is logged with its channel.
TEST_F(MediaSystemTest, OtherMediaMethodsAreNotImplementedAndLogged)
{
    start();
    static QStringList logged;
    logged.clear();
    const QtMessageHandler before =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
            if (QByteArray(context.category) == "brightnook.host")
                logged << message;
        });
    // "open" belongs to the system channel, so here it shows that a method is looked up per
    // channel.
    for (const char* method : {"requestAccess", "beginScan", "open"})
        EXPECT_TRUE(media(method).isNotImplemented()) << method;
    // The system channel answers an unknown method with a plain false, not with "not implemented".
    // A reply that is no boolean becomes true through value_or and fails the check.
    EXPECT_FALSE(open(tool("trash"), "close").value().asBool().value_or(true));
    qInstallMessageHandler(before);
    EXPECT_EQ(
        logged,
        (QStringList{"app.brightnook/media has no method requestAccess", "app.brightnook/media has no method beginScan",
                     "app.brightnook/media has no method open", "app.brightnook/system has no method close"}));
}

TEST_F(MediaSystemTest, OpenTable)
{
    // Both storage programs are found, so the "storage" case below also fixes the preference:
    // filelight is opened, not gnome-disks. An empty string means the program was not found.
    options().findProgram = [](const std::string& name) {
        return name == "filelight" || name == "gnome-disks" ? "/usr/bin/" + name : std::string();
    };
    start();
    struct Case {
        engine::Value arguments;
        std::string method;
        bool opened;
        std::string location;
    };
    // Unknown tools, a null argument, a number in place of the name and a wrong method are all
    // successful replies of false, not errors.
    const std::vector<Case> cases = {
        {tool("trash"), "open", true, "trash:///"},
        {tool("downloads"), "open", true, "file://" + home + "/Downloads"},
        {tool("storage"), "open", true, "/usr/bin/filelight"},
        {tool("messages"), "open", false, ""},
        {tool("photos"), "open", false, ""},
        {engine::Value(), "open", false, ""},
        {engine::Value(engine::Map{{"tool", 1}}), "open", false, ""},
        {tool("trash"), "close", false, ""},
    };
    for (const auto& c : cases) {
        opener->requests.clear();
        const auto r = open(c.arguments, c.method);
        ASSERT_TRUE(r.isSuccess());
        EXPECT_EQ(r.value(), engine::Value(c.opened)) << engine::debugString(c.arguments);
        // An empty location stands for "the opener must not be asked", which a reply of false
        // alone would not prove.
        if (c.location.empty()) {
            EXPECT_TRUE(opener->requests.empty()) << engine::debugString(c.arguments);
        } else {
            ASSERT_EQ(opener->requests.size(), 1u);
            EXPECT_EQ(opener->requests[0].target.location, c.location);
        }
    }
}

TEST_F(MediaSystemTest, OpenAnswersWhatTheOpenerSaysAndNoStorageToolIsFalse)
{
    options().findProgram = [](const std::string&) { return std::string(); };
    start();
    // The opener is asked and refuses, so the false is its own answer passed on. The storage call
    // further down is false for another reason: no program was found, and the opener is not
    // reached.
    opener->answer = false;
    EXPECT_EQ(open(tool("trash")).value(), engine::Value(false));
    opener->requests.clear();
    EXPECT_EQ(open(tool("storage")).value(), engine::Value(false));
    EXPECT_TRUE(opener->requests.empty());
}

TEST_F(MediaSystemTest, DownloadsPathIsEncodedAsOneUri)
{
    // The space and the percent sign need escaping and the dash does not: "/h -x %y" becomes
    // "/h%20-x%20%25y". An unescaped percent sign would be read as the start of an escape.
    home = root + "/h -x %y";
    bridgetest::makeDir(home);
    options().home = home;
    start();
    EXPECT_EQ(open(tool("downloads")).value(), engine::Value(true));
    ASSERT_EQ(opener->requests.size(), 1u);
    EXPECT_EQ(opener->requests[0].target.location, "file://" + root + "/h%20-x%20%25y/Downloads");
}

// "libraryReveal" answers after the file manager did: true when one showed
// the item, an error that names the item's folder when none could, and
// false for an entry the host does not reveal.
TEST_F(MediaSystemTest, RevealAnswersWhatTheFileManagerDid)
{
    struct Library : bnhost::LibraryMethods {
        std::optional<bnhost::Job> reveal(protocol::SentLibraryEntry entry) override
        {
            // The job can run after this call has returned, so it keeps its own copy of the path
            // and no reference to the entry.
            return bnhost::Job([path = entry.path] { return path ? engine::Value(*path) : engine::Value(); });
        }
    };
    options().makeLibrary = [](const bnhost::BridgeServices&) { return std::make_unique<Library>(); };
    start();
    const auto reveal = [&](engine::Value path) {
        return desktop("libraryReveal",
                       engine::Value(engine::Map{{"entry", engine::Value(engine::Map{{"path", path}})}}))
            .get();
    };
    EXPECT_EQ(reveal(engine::Value("/h/docs/a.txt")).value(), engine::Value(true));
    ASSERT_EQ(opener->requests.size(), 1u);
    EXPECT_EQ(opener->requests[0].path, "/h/docs/a.txt");

    opener->answer = false;
    const auto none = reveal(engine::Value("/h/docs/a.txt"));
    EXPECT_EQ(errorCode(none), "unavailable");
    EXPECT_EQ(bridgetest::errorMessage(none),
              "No file manager could show this item. Open its folder yourself: /h/docs");
    // A failed reveal must also end its job, or the bridge would go on counting as busy.
    EXPECT_FALSE(bridge->busy());

    opener->requests.clear();
    EXPECT_EQ(reveal(engine::Value()).value(), engine::Value(false));  // not revealed: nothing asked
    EXPECT_TRUE(opener->requests.empty());
}

}  // namespace
