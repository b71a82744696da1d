// The busy gate, the stop flag and the method table of the desktop channel.
#include <QStringList>
#include <atomic>
#include <thread>

#include "bridge_fixture.h"
#include "engine/StandardCodec.h"
#include "host/src/bridge/Failure.h"
#include "host/src/library/LibraryStopFlag.h"

namespace {

using bridgetest::BridgeFixture;
using bridgetest::errorCode;

// A library whose scan runs until released or stopped, and whose hash obeys
// the stop flag, as the real scanner does.
class BlockingLibrary : public bnhost::LibraryMethods {
public:
    // Keeps a reference to the bridge's stop flag, so the flag must outlive this object and its
    // jobs.
    BlockingLibrary(bnhost::LibraryStopFlag& stop, std::shared_ptr<std::atomic<bool>> release)
        : stop_(stop),
          release_(std::move(release))
    {}
    // Returns the work without doing it. The job blocks its thread until released or stopped,
    // which is what lets a test observe the bridge while it is busy.
    std::optional<bnhost::EncodedJob> scan(std::string session, bnhost::ProgressSend progress) override
    {
        return [this, session, progress] {
            while (!release_->load()) {
                // Looked at after the release flag, so a job already released finishes normally
                // even if a stop was also asked for. One progress message goes out before the
                // throw.
                if (stop_.stopped()) {
                    progress(protocol::ScanProgress{session});
                    throw bnhost::LibraryFailure(bnhost::LibraryError::cancelled);
                }
                // Keeps the wait from using a full core and bounds the delay before a stop is
                // noticed to roughly a millisecond.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return engine::encode(engine::Value(engine::Map{{"session", session}}));
        };
    }
    // The flag is read when the job runs, not when it is made. The answer is a fixed text of 64
    // letters, so the entry plays no part.
    std::optional<bnhost::Job> hash(protocol::SentLibraryEntry) override
    {
        return [this] {
            if (stop_.stopped())
                throw bnhost::LibraryFailure(bnhost::LibraryError::cancelled);
            return engine::Value(std::string(64, 'a'));
        };
    }

private:
    bnhost::LibraryStopFlag& stop_;
    // Atomic because the test sets it while a job reads it in its loop.
    std::shared_ptr<std::atomic<bool>> release_;
};

class GateTest : public BridgeFixture {
protected:
    // Has to come before start(), which builds the bridge from the options. The factory copies the
    // shared pointer, so test and library look at the same flag without the factory needing this
    // fixture.
    void useBlockingLibrary()
    {
        auto release = release_;
        options().makeLibrary = [release](const bnhost::BridgeServices& services) {
            return std::make_unique<BlockingLibrary>(services.stop, release);
        };
    }
    std::shared_ptr<std::atomic<bool>> release_ = std::make_shared<std::atomic<bool>>(false);
};

// An open panel counts as a running operation. The answer "hold" keeps it open until the test
// gives another one.
TEST_F(GateTest, HeldFolderPanelRefusesEverythingButProgressProbeAndCancel)
{
    auto& b = start();
    picker->answer("hold");
    auto grant = desktop("grantAccess", engine::Value(engine::Map{{"kind", "files"}}));
    // The call is only sent above; the event loop has to run before the panel opens.
    ASSERT_TRUE(bntest::spinUntil([&] { return picker->isOpen(); }));
    EXPECT_TRUE(b.busy());

    // The gate comes before the lookup of the name and the check of arguments: an unknown method
    // gets "busy" here, and so does "load".
    for (const char* method : {"load", "libraryBegin", "grantAccess", "forgetAccess", "noSuchMethod"}) {
        const auto r = desktopNow(method, engine::Value(engine::Map{{"id", "x"}}));
        EXPECT_EQ(errorCode(r), "busy") << method;
        EXPECT_EQ(bridgetest::errorMessage(r), "Finish the current operation first.") << method;
    }
    const auto probe = desktopNow("libraryProgressAvailable");
    ASSERT_TRUE(probe.isSuccess());
    EXPECT_EQ(probe.value(), engine::Value(true));
    // A cancel passes the gate and sets the flag, although the operation in progress is a folder
    // panel, which stays open.
    const auto cancel = desktopNow("libraryCancel");
    ASSERT_TRUE(cancel.isSuccess());
    EXPECT_TRUE(cancel.value().isNull());
    EXPECT_TRUE(b.stopFlag().stopped());
    EXPECT_FALSE(grant.arrived());

    // Answering an open panel closes it. A cancelled panel is a success with null, not an error.
    picker->answer("cancel");
    const auto closed = grant.get();
    ASSERT_TRUE(closed.isSuccess());
    EXPECT_TRUE(closed.value().isNull());
    EXPECT_FALSE(b.busy());
    // The "grantAccess" refused in the loop above opened no second panel.
    EXPECT_EQ(picker->openCount(), 1);
    // A refused "libraryBegin" had no effect on the stop flag.
    EXPECT_TRUE(b.stopFlag().stopped());
}

// The stop flag outlives the moment of the cancel: operations started later are stopped too, until
// a new library run begins.
TEST_F(GateTest, CancelLastsUntilLibraryBegin)
{
    useBlockingLibrary();
    auto& b = start();
    EXPECT_TRUE(desktopNow("libraryCancel").isSuccess());
    // The hash job is accepted and then fails by itself, so the code is "cancelled" and not
    // "busy". Asking twice shows that a stopped operation does not use up the flag.
    EXPECT_EQ(errorCode(desktopNow("libraryHash")), "cancelled");
    EXPECT_EQ(bridgetest::errorMessage(desktopNow("libraryHash")), "Operation stopped.");
    EXPECT_TRUE(desktopNow("load").isSuccess());  // other operations do not clear it
    EXPECT_TRUE(b.stopFlag().stopped());

    EXPECT_TRUE(desktopNow("libraryBegin").isSuccess());
    EXPECT_FALSE(b.stopFlag().stopped());
    // The same method that was cancelled above succeeds once the flag is cleared.
    const auto hash = desktopNow("libraryHash", engine::Value(engine::Map{{"entry", engine::Map{}}}));
    ASSERT_TRUE(hash.isSuccess());
    EXPECT_EQ(hash.value(), engine::Value(std::string(64, 'a')));
}

TEST_F(GateTest, RunningOperationIsStoppedByCancelAndGatesOthers)
{
    useBlockingLibrary();
    auto& b = start();
    // Set in advance, so the later check proves that the scan clears it; a flag that was false
    // from the start would prove nothing.
    b.stopFlag().set(true);
    auto scan = desktop("libraryScan", engine::Value(engine::Map{{"session", "s1"}}));
    // The scan does not finish by itself, because nothing in this test releases it, so busy stays
    // true until the cancel.
    ASSERT_TRUE(bntest::spinUntil([&] { return b.busy(); }));
    EXPECT_FALSE(b.stopFlag().stopped());  // "libraryScan" cleared it before starting

    EXPECT_EQ(errorCode(desktopNow("libraryHash")), "busy");
    EXPECT_EQ(errorCode(desktopNow("unknownThing")), "busy");
    EXPECT_EQ(desktopNow("libraryProgressAvailable").value(), engine::Value(true));
    EXPECT_FALSE(scan.arrived());

    // The cancel answers at once, while the scan's own reply comes after its loop has seen the
    // flag. The LibraryFailure thrown there arrives as the code "cancelled".
    EXPECT_TRUE(desktopNow("libraryCancel").isSuccess());
    EXPECT_EQ(errorCode(scan.get()), "cancelled");
    EXPECT_FALSE(b.busy());
}

// The normal end of an operation: by the time the reply is there, the gate is open again.
TEST_F(GateTest, FinishedOperationReplyAndBusyCleared)
{
    useBlockingLibrary();
    auto& b = start();
    auto scan = desktop("libraryScan", engine::Value(engine::Map{{"session", 5}}));
    ASSERT_TRUE(bntest::spinUntil([&] { return b.busy(); }));
    // Ends the loop on its next pass. The wait for busy above ensures that the scan was under way
    // before.
    release_->store(true);
    const auto r = scan.get();
    ASSERT_TRUE(r.isSuccess());
    // A session that is not text is the empty text.
    EXPECT_EQ(r.value(), engine::Value(engine::Map{{"session", ""}}));
    EXPECT_FALSE(b.busy());
}

TEST_F(GateTest, LibraryMethodsAndUnknownNamesAnswerNotImplementedWithoutBusy)
{
    // A library handler without methods (the base class) leaves them all
    // not implemented.
    options().makeLibrary = [](const bnhost::BridgeServices&) { return std::make_unique<bnhost::LibraryMethods>(); };
    auto& b = start();
    // Holds both a token and an entry, so a method that needs one of them is not turned away for
    // its arguments instead.
    const engine::Value withToken(engine::Map{{"token", "t"}, {"entry", engine::Map{}}});
    for (const char* method : {"libraryLoad", "libraryScan", "libraryHash", "librarySave", "libraryTrash",
                               "libraryDeletePermanently", "libraryRestore", "libraryReveal", "whatever"}) {
        EXPECT_TRUE(desktopNow(method, withToken).isNotImplemented()) << method;
        // Checked in the loop, since a gate left closed would turn the next answer into "busy".
        EXPECT_FALSE(b.busy()) << method;
    }
}

// Unusable arguments are answered without opening a panel or leaving the gate closed.
TEST_F(GateTest, ArgumentsThatAnswerBeforeAnyWork)
{
    auto& b = start();
    // Missing or mistyped "token"/"id", and a kind outside the five.
    EXPECT_TRUE(desktopNow("restore").isNotImplemented());
    // A token of the wrong type counts as a missing one; the number 3 is not turned into text.
    EXPECT_TRUE(desktopNow("restore", engine::Value(engine::Map{{"token", 3}})).isNotImplemented());
    EXPECT_TRUE(desktopNow("forgetAccess", engine::Value(engine::Map{{"id", true}})).isNotImplemented());
    // Kinds are compared with their case: "developer" is accepted elsewhere in these tests,
    // "Developer" is not.
    EXPECT_TRUE(desktopNow("grantAccess", engine::Value(engine::Map{{"kind", "Developer"}})).isNotImplemented());
    EXPECT_EQ(picker->openCount(), 0);
    EXPECT_FALSE(b.busy());
    // "libraryReveal" without an entry map answers false.
    EXPECT_EQ(desktopNow("libraryReveal", engine::Value(engine::Map{{"entry", "x"}})).value(), engine::Value(false));

    // No kind at all prepares a "projects" grant.
    picker->answer("cancel");
    // An argument that is no map is treated like a map without a kind. The title of the panel
    // shows which kind was chosen.
    EXPECT_TRUE(desktopNow("grantAccess", engine::Value("not a map")).isSuccess());
    ASSERT_TRUE(picker->lastPanel());
    EXPECT_EQ(picker->lastPanel()->title, "Add a project location");
}

// An item that cannot be read as a folder item is an error reply, unlike the missing token above,
// which is not implemented.
TEST_F(GateTest, FolderItemOfAnotherShapeIsUnavailable)
{
    auto& b = start();
    // Complete except for "path", so one absent key is enough to refuse the item.
    const engine::Value noPath(engine::Map{{"root", home}, {"project", home}, {"kind", "Flutter build"}});
    for (const char* method : {"trash", "deletePermanently"}) {
        for (const engine::Value& item : {engine::Value(engine::Map{}), engine::Value("not a map"), noPath}) {
            EXPECT_EQ(errorCode(desktopNow(method, item)), "unavailable") << method;
            EXPECT_FALSE(b.busy()) << method;
        }
    }
}

// The log tells a refusal's cause, which the user's sentence does not.
TEST_F(GateTest, RefusedFolderItemIsLoggedWithItsCause)
{
    start();
    bridgetest::makeDir(home + "/p");
    bridgetest::makeDir(home + "/p/build");
    // Static because the message handler is a plain function pointer and its lambda cannot
    // capture. It keeps its content when the test is repeated in one process, hence the clear().
    static QStringList logged;
    logged.clear();
    // The handler is process-wide, so messages of other categories are left out; they would upset
    // the count below.
    const QtMessageHandler before =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
            if (QByteArray(context.category) == "brightnook.host")
                logged << message;
        });
    // No grant holds the folder.
    const engine::Value item(
        engine::Map{{"root", home}, {"path", home + "/p/build"}, {"project", home + "/p"}, {"kind", "Flutter build"}});
    const auto r = desktopNow("trash", item);
    // Restored before the checks, because a failing ASSERT leaves the function and the test's
    // handler would stay installed.
    qInstallMessageHandler(before);
    EXPECT_EQ(errorCode(r), "unavailable");
    // Must be fatal, as the lines below index the list. The cause is logged first, then the reply
    // sent on the channel.
    ASSERT_EQ(logged.size(), 2) << logged.join("\n").toStdString();
    EXPECT_TRUE(logged[0].startsWith("trash failed by folder error ")) << logged[0].toStdString();
    EXPECT_TRUE(logged[1].startsWith("app.brightnook/desktop trash failed: unavailable ")) << logged[1].toStdString();
}

// A library document of megabytes is decoded and checked on the worker: the
// gate, the filter's answers and the saved file are those of a small one.
TEST_F(GateTest, LargeLibraryDocumentsGoThroughTheGateAndTheFilter)
{
    auto& b = start();
    engine::List entries;
    for (int i = 0; i < 6000; ++i)  // none names a file of this home: all dropped
        entries.emplace_back(engine::Map{
            {"root", home}, {"path", home + "/gone/" + std::string(150, 'x') + std::to_string(i)}, {"name", "x"}});
    // "version" has to stay the first pair, since the test changes it later as document[0].
    engine::Map document{{"version", 1},
                         {"entries", entries},
                         {"groups", engine::List{}},
                         {"scannedAt", engine::Value::integer(1700000000000)},
                         {"duplicatesChecked", true}};
    // Makes sure the document is really large: 1 << 20 is 1048576 bytes, about 175 for each of the
    // 6000 entries. The 150 letters in each path give 900000 of them, and the keys and other
    // fields the rest.
    ASSERT_GE(engine::encode(engine::Value(document)).size(), std::size_t(1 << 20));

    const auto saved = desktopNow("librarySave", engine::Value(document));
    ASSERT_TRUE(saved.isSuccess()) << errorCode(saved);
    EXPECT_FALSE(b.busy());
    // The document passed as "current" comes back filtered under "scan", with its entries gone.
    const auto loaded = desktopNow("libraryLoad", engine::Value(engine::Map{{"current", document}}));
    ASSERT_TRUE(loaded.isSuccess()) << errorCode(loaded);
    const engine::Value* scan = loaded.value().find("scan");
    ASSERT_TRUE(scan && scan->find("entries"));
    EXPECT_TRUE(scan->find("entries")->asList()->empty());
    // Sent as true and returned as false: a check for duplicates no longer holds once entries are
    // missing.
    EXPECT_EQ(*scan->find("duplicatesChecked"), engine::Value(false)) << "entries were dropped";
    // Without "current" the answer comes from what "librarySave" stored.
    const auto stored = desktopNow("libraryLoad", engine::Value(engine::Map{}));
    ASSERT_TRUE(stored.isSuccess());
    ASSERT_TRUE(stored.value().find("scan"));

    // The remaining fields are unchanged, so the version alone causes the refusal.
    document[0].second = 2;  // a version the host does not know
    EXPECT_EQ(errorCode(desktopNow("librarySave", engine::Value(document))), "unavailable");
    EXPECT_FALSE(b.busy());

    // While the folder panel is open, a large call is refused like a small one.
    picker->answer("hold");
    auto grant = desktop("grantAccess", engine::Value(engine::Map{{"kind", "developer"}}));
    ASSERT_TRUE(bntest::spinUntil([&] { return b.busy(); }));
    // Back to the version that was saved before, so the refusal below can come from the gate
    // alone.
    document[0].second = 1;
    EXPECT_EQ(errorCode(desktopNow("librarySave", engine::Value(document))), "busy");
    picker->answer("cancel");
    EXPECT_TRUE(grant.get().isSuccess());
}

// A fresh home has no grants. The whole map is compared, so an extra key such as "scan" would fail
// the test.
TEST_F(GateTest, LoadAnswersLocationsAndNoScan)
{
    start();
    const auto r = desktopNow("load");
    ASSERT_TRUE(r.isSuccess());
    EXPECT_EQ(r.value(), engine::Value(engine::Map{{"locations", engine::List{}}}));
}

// The gate belongs to the desktop channel; the media and system channels answer while it is
// closed.
TEST_F(GateTest, SystemAndMediaAnswerWhileBusy)
{
    auto& b = start();
    picker->answer("hold");
    auto grant = desktop("grantAccess");
    ASSERT_TRUE(bntest::spinUntil([&] { return picker->isOpen(); }));
    ASSERT_TRUE(b.busy());
    // Not implemented is the method's ordinary answer here; the point is that it is not "busy".
    EXPECT_TRUE(call(protocol::kMediaChannel, "requestAccess").get().isNotImplemented());
    EXPECT_TRUE(call(protocol::kMediaChannel, "localStatePath").get().isSuccess());
    // The fixture's recording opener receives this request, so the test needs no real file
    // manager.
    const auto open = call(protocol::kSystemChannel, "open", engine::Value(engine::Map{{"tool", "downloads"}})).get();
    EXPECT_EQ(open.value(), engine::Value(true));
    picker->answer("cancel");
    EXPECT_TRUE(grant.get().isSuccess());
}

}  // namespace
