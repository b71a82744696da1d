// The desktop gateway against a fake host on a real messenger.
#include <gtest/gtest.h>

#include "app/features/build_caches/data/HostBuildCacheGateway.h"
#include "engine/MethodChannel.h"
#include "tests/app/folder_test_fixture.h"
#include "tests/support/TestSupport.h"

using bn::ErrorKind;
using bn::GeneratedFolder;
using bn::HostBuildCacheGateway;
using engine::Map;
using engine::Value;

namespace {

// A host that answers every method from a table and records the calls.
class FakeHost {
public:
    enum class Kind { Success, Error, NotImplemented };
    // A default answer is a success with a null value, so assigning {} is enough for methods that
    // return nothing.
    struct Answer {
        Kind kind = Kind::Success;
        Value value;
        std::string code, message;
    };

    // The handler holds `this`, so the host must outlive the calls made through its messenger.
    // Answers are looked up at each call, which lets a test change them between two requests.
    FakeHost() : messenger(engine::createMessenger())
    {
        engine::MethodChannel(messenger, "app.brightnook/desktop")
            .setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodReply reply) {
                // Recorded before the lookup, so requests for methods without an answer are listed
                // too.
                calls.push_back(call);
                const auto it = answers.find(call.method);
                if (it == answers.end())
                    return reply.notImplemented();
                switch (it->second.kind) {
                case Kind::Success:
                    return reply.success(it->second.value);
                case Kind::Error:
                    return reply.error(it->second.code, it->second.message);
                case Kind::NotImplemented:
                    return reply.notImplemented();
                }
            });
    }

    std::shared_ptr<engine::BinaryMessenger> messenger;
    std::map<std::string, Answer> answers;
    std::vector<engine::MethodCall> calls;
};

// Replies arrive through the event loop, so it has to run during the wait. The result is copied
// out because callers pass temporary futures that are gone after the statement.
template <class T>
bn::Result<T> await(const bn::Future<T>& future)
{
    EXPECT_TRUE(bntest::spinUntil([&] { return future.isReady(); }));
    return *future.result();
}

// A saved folder as the host stores it. The stamp is a fixed text that matches no real folder, so
// these items serve for reading and writing scans, not for removals, which compare with the disk.
Map folderItem(const std::string& root, const std::string& path, const std::string& project, std::int64_t bytes)
{
    return Map{{"root", root},   {"path", path}, {"project", project}, {"kind", "Flutter build"},
               {"bytes", bytes}, {"files", 1},   {"stamp", "1:1:1:1"}, {"complete", true}};
}

// Follows one stored setup from the host's map to the typed values. A location that is not
// available stays in the list with its flag, so the app can still show it.
TEST(BuildCacheGateway, LoadReadsGrantsAndTheStoredScan)
{
    FakeHost host;
    host.answers["load"].value =
        Map{{"locations",
             engine::List{Value(Map{{"id", "1"}, {"path", "/h"}, {"kind", "developer"}, {"available", true}}),
                          Value(Map{{"id", "2"}, {"path", "/p"}, {"kind", "projects"}, {"available", false}})}},
            {"scan", Map{{"version", 1},
                         {"scannedAt", engine::Value::integer(1700000000000)},
                         {"folders", engine::List{Value(folderItem("/h", "/h/a/build", "/h/a", 5))}}}}};
    HostBuildCacheGateway gateway(host.messenger);
    auto setup = await(gateway.load());
    ASSERT_TRUE(setup) << setup.error().message.toStdString();
    ASSERT_EQ(setup->locations.size(), 2u);
    EXPECT_EQ(setup->locations[0].kind, "developer");
    EXPECT_TRUE(setup->locations[0].available);
    EXPECT_FALSE(setup->locations[1].available);
    ASSERT_EQ(setup->folders.size(), 1u);
    EXPECT_EQ(setup->folders[0].path, "/h/a/build");
    ASSERT_TRUE(setup->scannedAt);
    // The time travels as milliseconds since the epoch, a number too large for 32 bits.
    EXPECT_EQ(setup->scannedAt->toMSecsSinceEpoch(), 1700000000000);
    // The load request itself carries no arguments.
    EXPECT_TRUE(host.calls.at(0).arguments.isNull());
}

// Loading asks for the notice in a second call and treats it as optional: if that call fails, the
// load still succeeds without a notice. Asking for the notice directly reports the same failure,
// so each row lists both results.
TEST(BuildCacheGateway, LoadAsksForTheSettingsNoticeAndAnUnanswerableOneLeavesItOut)
{
    const std::string notice =
        "The settings file /c/settings.json could not be read, so saved access is not used; "
        "it was kept unchanged. Fix or remove it, then open BrightNook again.";
    struct Case {
        const char* name;
        std::optional<FakeHost::Answer> answer;  // none: the host lacks the method
        std::optional<QString> loaded;           // in DesktopSetup
        std::optional<ErrorKind> asked;          // settingsNotice() on its own fails with
    };
    // A null is a valid reply meaning that there is no notice, so it is empty both ways and no
    // error. A number is a type error when asked for directly and simply left out of the load.
    const Case cases[] = {
        {"text", FakeHost::Answer{FakeHost::Kind::Success, Value(notice)}, QString::fromStdString(notice), {}},
        {"null", FakeHost::Answer{FakeHost::Kind::Success, Value()}, std::nullopt, {}},
        {"not a text", FakeHost::Answer{FakeHost::Kind::Success, Value(1)}, std::nullopt, ErrorKind::Type},
        {"busy", FakeHost::Answer{FakeHost::Kind::Error, {}, "busy", "later"}, std::nullopt, ErrorKind::Host},
        {"older host", std::nullopt, std::nullopt, ErrorKind::NotImplemented},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        host.answers["load"].value = Map{{"locations", engine::List{}}};
        // Without an entry the fake host replies that the method is not implemented, as a host
        // without it does.
        if (c.answer)
            host.answers["settingsNotice"] = *c.answer;
        HostBuildCacheGateway gateway(host.messenger);
        auto setup = await(gateway.load());
        ASSERT_TRUE(setup);
        EXPECT_EQ(setup->settingsNotice, c.loaded);
        // Checked before the direct question below, which would add a third call. The count also
        // shows that a failed notice is not asked for again.
        ASSERT_EQ(host.calls.size(), 2u);
        EXPECT_EQ(host.calls[1].method, "settingsNotice");

        auto asked = await(gateway.settingsNotice());
        if (c.asked) {
            ASSERT_FALSE(asked);
            EXPECT_EQ(asked.error().kind, *c.asked);
        } else {
            ASSERT_TRUE(asked);
            EXPECT_EQ(asked.value(), c.loaded);
        }
    }
}

TEST(BuildCacheGateway, LoadFailures)
{
    struct Case {
        const char* name;
        FakeHost::Answer answer;
        // Argument is no expected error here: it marks the row whose load succeeds.
        ErrorKind kind;
        // Left empty where the text is not compared.
        QString message;
    };
    // The failures come from different stages: the host refuses or lacks the call, the reply is
    // not a map, a location has the wrong type, or a saved folder is well typed but has an
    // impossible size of -1. One bad entry fails the whole load; it is not skipped.
    const Case cases[] = {
        {"no scan", {FakeHost::Kind::Success, Map{{"locations", engine::List{}}}}, ErrorKind::Argument, {}},
        {"null reply", {FakeHost::Kind::Success, Value()}, ErrorKind::Type, {}},
        {"negative bytes",
         {FakeHost::Kind::Success,
          Map{{"locations", engine::List{}},
              {"scan",
               Map{{"scannedAt", 1}, {"folders", engine::List{Value(folderItem("/h", "/h/a/build", "/h/a", -1))}}}}}},
         ErrorKind::Format,
         "Invalid saved folder"},
        {"location not a map",
         {FakeHost::Kind::Success, Map{{"locations", engine::List{Value(1)}}}},
         ErrorKind::Type,
         {}},
        {"host error",
         {FakeHost::Kind::Error, {}, "busy", "Finish the current operation first."},
         ErrorKind::Host,
         "Finish the current operation first."},
        {"no desktop host", {FakeHost::Kind::NotImplemented}, ErrorKind::NotImplemented, {}},
    };
    for (const auto& c : cases) {
        FakeHost host;
        host.answers["load"] = c.answer;
        HostBuildCacheGateway gateway(host.messenger);
        auto setup = await(gateway.load());
        if (c.kind == ErrorKind::Argument) {  // success expected
            // A host that has stored no scan is a normal start: no folders and no scan time.
            ASSERT_TRUE(setup) << c.name;
            EXPECT_TRUE(setup->folders.empty());
            EXPECT_FALSE(setup->scannedAt);
            continue;
        }
        ASSERT_FALSE(setup) << c.name;
        EXPECT_EQ(setup.error().kind, c.kind) << c.name;
        if (!c.message.isEmpty()) {
            EXPECT_EQ(setup.error().message, c.message) << c.name;
        }
        if (c.kind == ErrorKind::Host) {
            // The host's own code comes through unchanged beside its message.
            EXPECT_EQ(setup.error().code, "busy");
        }
    }
}

// Without a messenger there is no host to ask, yet the failure must still come through the future,
// like any other answer.
TEST(BuildCacheGateway, NoMessengerIsAnIoErrorAnsweredLater)
{
    HostBuildCacheGateway gateway(nullptr);
    const auto forgetting = gateway.forget("9");
    // Checked before the event loop runs: a future that is ready here would make callers see
    // another order of events than with a host.
    EXPECT_FALSE(forgetting.isReady()) << "answered inside the call";
    ASSERT_TRUE(bntest::spinUntil([&] { return forgetting.isReady(); }));
    const auto forgot = *forgetting.result();
    ASSERT_FALSE(forgot);
    EXPECT_EQ(forgot.error().kind, ErrorKind::Io);
}

// Checks what is sent for each request against the last recorded call, so every check must follow
// its own request directly.
TEST(BuildCacheGateway, GrantForgetSaveAndRestoreArguments)
{
    FakeHost host;
    host.answers["grantAccess"].value = Map{{"id", "9"}, {"path", "/h"}, {"kind", "developer"}, {"available", true}};
    // Success with a null value, which is all these two methods need to return.
    host.answers["forgetAccess"] = {};
    host.answers["saveScan"] = {};
    host.answers["restore"] = {FakeHost::Kind::Error, {}, "unavailable", "Contents or access changed."};
    HostBuildCacheGateway gateway(host.messenger);

    auto granted = await(gateway.grant(true));
    ASSERT_TRUE(granted);
    ASSERT_TRUE(granted.value());
    EXPECT_EQ(granted.value()->id, "9");
    // The one developer flag sets both arguments: true gives the kind "developer" with reuse,
    // false gives "projects" without it, as the second request below shows.
    EXPECT_EQ(host.calls.back().arguments, Value(Map{{"kind", "developer"}, {"reuse", true}}));

    host.answers["grantAccess"].value = Value();  // the user closed the panel
    auto closed = await(gateway.grant(false));
    ASSERT_TRUE(closed);
    // A closed panel is a success with no location, not an error, so the outer result holds and
    // the inner optional is empty.
    EXPECT_FALSE(closed.value());
    EXPECT_EQ(host.calls.back().arguments, Value(Map{{"kind", "projects"}, {"reuse", false}}));

    EXPECT_TRUE(await(gateway.forget("9")));
    EXPECT_EQ(host.calls.back().arguments, Value(Map{{"id", "9"}}));

    // Read from the same form that is written back, so the saved list can be compared with
    // toJson().
    auto folder = GeneratedFolder::fromJson(folderItem("/h", "/h/a/build", "/h/a", 5));
    ASSERT_TRUE(folder);
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(42);
    EXPECT_TRUE(await(gateway.saveScan({folder.value()}, at)));
    EXPECT_EQ(host.calls.back().method, "saveScan");
    // The time is sent in milliseconds, 42 here, next to a format version and the folders.
    EXPECT_EQ(host.calls.back().arguments,
              Value(Map{{"version", 1}, {"scannedAt", 42}, {"folders", engine::List{folder->toJson()}}}));

    auto restored = await(gateway.restore("tok"));
    // The host's error keeps its kind and code on the way back, so the caller can tell why the
    // restore failed.
    ASSERT_FALSE(restored);
    EXPECT_EQ(restored.error().kind, ErrorKind::Host);
    EXPECT_EQ(restored.error().code, "unavailable");
    EXPECT_EQ(host.calls.back().arguments, Value(Map{{"token", "tok"}}));
}

// Removals are checked against the disk first, so these tests need a real folder. It is measured
// once in the constructor, as a scan would do, and each test then either leaves it alone or
// changes it before asking for the removal.
class BuildCacheGatewayRemoval : public ::testing::Test {
protected:
    BuildCacheGatewayRemoval()
    {
        tree.flutterProject("p");
        // Four bytes, the size that the changed folder is later compared with.
        tree.file("p/build/o", "1234");
        folder = bn::FolderScanner("/nonexistent/exe")
                     .measure(tree.root(), tree.path("p/build"), tree.path("p"), "Flutter build", {});
    }
    bntest::FolderTree tree;
    GeneratedFolder folder;
    FakeHost host;
    // Must stay below `host`: members are initialized in the order of their declaration, and this
    // one uses the host's messenger.
    HostBuildCacheGateway gateway{host.messenger, std::make_shared<bn::FolderScanner>("/nonexistent/exe")};
};

// Covers what happens after the check has passed. From there on, a bad reply or a host error comes
// back as an answer holding an error, not as a refusal.
TEST_F(BuildCacheGatewayRemoval, UnchangedFolderIsSentAndAnswersTheToken)
{
    host.answers["trash"].value = "undo-1";
    auto result = await(gateway.trash(folder)).value();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.answer().value(), "undo-1");
    // The check before the removal is done without the host, so the removal is the one request it
    // sees.
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].arguments, folder.toRemovalMap());

    host.answers["trash"].value = Value();  // a null token is an error
    auto empty = await(gateway.trash(folder)).value();
    ASSERT_FALSE(empty.refused());
    // Without a token the removal could not be undone, so a null is reported as a type error and
    // not passed on as an empty token.
    EXPECT_EQ(empty.answer().error().kind, ErrorKind::Type);

    host.answers["deletePermanently"] = {FakeHost::Kind::Error, {}, "access", "The system denied access."};
    auto denied = await(gateway.deletePermanently(folder)).value();
    ASSERT_FALSE(denied.refused());
    EXPECT_EQ(denied.answer().error().code, "access");
    EXPECT_EQ(host.calls.back().method, "deletePermanently");
}

// The folder is measured again before the request, and a difference from the scan stops it there,
// so that nothing is removed that the user has not seen.
TEST_F(BuildCacheGatewayRemoval, ChangedFolderNeverReachesTheHost)
{
    host.answers["trash"].value = "undo-1";
    tree.file("p/build/new", "56");
    auto result = await(gateway.trash(folder)).value();
    ASSERT_TRUE(result.refused());
    EXPECT_EQ(result.refusal().message,
              "Changed since scan. Updated size shown. Close active builds and select again.");
    ASSERT_TRUE(result.refusal().folder);
    // The refusal carries the new measurement: the 4 bytes from the scan plus the 2 just written
    // make 6.
    EXPECT_EQ(result.refusal().folder->bytes, 6);
    EXPECT_TRUE(host.calls.empty());

    ::system(("rm -rf '" + tree.path("p/build") + "'").c_str());
    // A folder that no longer exists is refused as well, with a flag of its own, so the caller can
    // drop it from the list instead of showing a new size.
    auto gone = await(gateway.deletePermanently(folder)).value();
    ASSERT_TRUE(gone.refused());
    EXPECT_TRUE(gone.refusal().gone);
    EXPECT_TRUE(host.calls.empty());
}

// The folder is unchanged, so the check passes and the request goes out. The host's lack of the
// method then shows as an error in the answer, which keeps it apart from a refusal.
TEST(BuildCacheGateway, MissingRemovalMethodIsNotImplemented)
{
    bntest::FolderTree tree;
    tree.flutterProject("p");
    tree.file("p/build/o", "1");
    auto scanner = std::make_shared<bn::FolderScanner>("/nonexistent/exe");
    const auto folder = scanner->measure(tree.root(), tree.path("p/build"), tree.path("p"), "Flutter build", {});
    FakeHost host;  // answers nothing
    HostBuildCacheGateway gateway(host.messenger, scanner);
    auto result = await(gateway.trash(folder)).value();
    ASSERT_FALSE(result.refused());
    EXPECT_EQ(result.answer().error().kind, ErrorKind::NotImplemented);
}

}  // namespace
