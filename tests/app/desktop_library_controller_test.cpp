// The desktop library controller: load, scan with merge and save, grants,
// stop, and the app-wide desktop operation lock.
#include <gtest/gtest.h>

#include "app/features/file_library/application/DesktopLibraryLink.h"
#include "tests/app/desktop_library_fakes.h"

namespace {

using namespace bntest;
using bn::Error;

class LibraryControllerTest : public LibraryFixture {};

TEST_F(LibraryControllerTest, LoadsOnceSharesARunningLoadAndReloadsOnlyWhenForced)
{
    gateway->setup.scan = libraryScan({libraryEntry("a", 5)});
    // The only location is of kind "files", which is why file access is reported below and
    // application access is not.
    gateway->setup.locations = {location("g1", "/home/ada", "files")};
    EXPECT_FALSE(state()->loaded);
    auto first = library()->load();
    // Called before any event has run, so the first load is still under way. The second call joins
    // it and completes with it, and the gateway sees one load.
    auto second = library()->load();
    EXPECT_TRUE(state()->busy);
    EXPECT_EQ(state()->stage, "Reading saved files");
    EXPECT_FALSE(state()->loaded) << "not known yet whether a saved scan exists";
    await(first);
    EXPECT_TRUE(state()->loaded);
    EXPECT_TRUE(second.isReady());
    EXPECT_EQ(gateway->loads, 1);
    EXPECT_FALSE(gateway->loadCurrents[0]) << "nothing held yet, so no current scan is sent";
    EXPECT_FALSE(state()->busy);
    EXPECT_EQ(state()->scan, gateway->setup.scan);
    EXPECT_TRUE(state()->fileAccess());
    EXPECT_FALSE(state()->appAccess());

    // Without force, a load after a finished one is answered from the state and does not reach the
    // gateway.
    await(library()->load());
    EXPECT_EQ(gateway->loads, 1);
    await(library()->load(true));
    EXPECT_EQ(gateway->loads, 2);
    EXPECT_EQ(gateway->loadCurrents[1], gateway->setup.scan) << "the held scan goes along for the host to check";
}

// The host's notice about an earlier run's removals is the whole library's
// message, which the overview shows.
TEST_F(LibraryControllerTest, ALoadShowsTheHostsNotice)
{
    gateway->setup.notice = "\"a.txt\" is still set aside at /h/.x after an interrupted removal.";
    await(library()->load());
    EXPECT_EQ(state()->message, gateway->setup.notice);
    EXPECT_TRUE(state()->showsMessageIn(bn::library_scope::whole));
}

TEST_F(LibraryControllerTest, LoadFailuresByKind)
{
    struct Case {
        const char* name;
        Error error;
        QString message;
        bool keepsScan;
    };
    // A host without a library is no error to the user: the message stays empty, and the scan and
    // locations are dropped. The other two failures may pass, so what was held stays on screen
    // beside the message.
    const Case cases[] = {
        {"no library on this host", Error::notImplemented("none"), QString(), false},
        {"host error", Error::host("unavailable", "No."), "Saved files could not be read. Try a new scan.", true},
        {"wrong shape", Error::format("Invalid library index"), "Saved files could not be read. Try a new scan.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The container goes first, so that the next controller is created against the new gateway
        // and nothing carries over from the case before.
        container.reset();
        gateway = std::make_shared<FakeLibraryGateway>();
        holding(libraryScan({libraryEntry("a", 5)}));
        // Set only after holding() has put a scan in place, so that the failing load has a scan
        // and locations to keep or drop.
        gateway->loadError = c.error;
        await(library()->load(true));
        EXPECT_FALSE(state()->busy);
        EXPECT_EQ(state()->message, c.message);
        EXPECT_EQ(static_cast<bool>(state()->scan), c.keepsScan);
        EXPECT_EQ(state()->locations.empty(), !c.keepsScan);
    }
    // A first load that fails has ended too: the overview stops waiting for it.
    container.reset();
    gateway = std::make_shared<FakeLibraryGateway>();
    gateway->loadError = Error::host("unavailable", "No.");
    await(library()->load());
    EXPECT_TRUE(state()->loaded);
    EXPECT_FALSE(state()->scan);
}

TEST_F(LibraryControllerTest, FirstScanIsSavedBeforeItIsPublishedUnchanged)
{
    auto walk = libraryScan({libraryEntry("a", 5), libraryEntry("b", 5)});
    gateway->walk = walk;
    // Gets one entry for each published state that carries the walked scan, telling whether the
    // save had been sent by then. The expected single true thus checks two things: the order, and
    // that the scan is published once.
    std::vector<bool> publishedAfterSave;
    auto sub = library()->listen([&](const auto& s) {
        if (s->scan == walk)
            publishedAfterSave.push_back(!gateway->saves.empty());
    });
    auto scanned = library()->scan();
    // Stage, activity and session are set within the scan() call itself, so they can be checked
    // before any event runs.
    EXPECT_EQ(state()->stage, "Scanning files & applications");
    ASSERT_TRUE(state()->activity);
    // The session shown in the state is the same one the gateway received with the scan call.
    EXPECT_EQ(state()->activity->session.toStdString(), gateway->sessions.at(0));
    EXPECT_TRUE(state()->cancellable());
    await(scanned);
    EXPECT_TRUE(scanned.result()->value());
    ASSERT_EQ(gateway->saves.size(), 1u);
    EXPECT_EQ(gateway->saves[0], walk);
    EXPECT_EQ(state()->scan, walk);
    EXPECT_FALSE(state()->scan->duplicatesChecked());
    EXPECT_EQ(publishedAfterSave, std::vector<bool>{true});
    EXPECT_TRUE(state()->message.isEmpty());
    EXPECT_FALSE(state()->activity) << "no activity once idle";
    EXPECT_EQ(storage->reads, 1) << "a library scan does not read the storage numbers again";
}

TEST_F(LibraryControllerTest, ScanOutcomes)
{
    // The field walk is either the scan the host returns or its error. The field result is what
    // the scan's future answers, and newScan tells whether the walked scan replaces the held one.
    struct Case {
        const char* name;
        std::variant<bn::ScanPtr, Error> walk;
        std::optional<Error> saveError;
        bool stop;
        bool result;
        QString message;
        bool newScan;
    };
    const auto walk = libraryScan({libraryEntry("new", 9)});
    // A stop wins over whatever the host still sends, be it a finished scan or an error. A failed
    // save is different: the walk succeeded, so its results are shown and the answer is true, with
    // the failure told in the message.
    const Case cases[] = {
        {"walk failed", Error::host("access", "No access."), std::nullopt, false, false,
         "Scan could not finish. Check access and try again.", false},
        {"stopped though a result came", walk, std::nullopt, true, false,
         "Scan stopped. Previous results are still available.", false},
        {"stopped and failed", Error::host("cancelled", "Stopped."), std::nullopt, true, false,
         "Scan stopped. Previous results are still available.", false},
        {"save failed", walk, Error::host("unavailable", "Disk full."), false, true,
         "Results are ready, but saving failed.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        container.reset();
        gateway = std::make_shared<FakeLibraryGateway>();
        const auto previous = libraryScan({libraryEntry("old", 3)});
        holding(previous);
        gateway->walk = c.walk;
        gateway->saveError = c.saveError;
        // Holding the reply gives cancel() a running scan to stop. The events drained next let the
        // scan get under way first, and release() then delivers the reply after the stop.
        gateway->holdScan = true;
        auto scanned = library()->scan();
        drainEvents(3);
        if (c.stop)
            library()->cancel();
        gateway->release();
        await(scanned);
        EXPECT_EQ(scanned.result()->value(), c.result);
        EXPECT_EQ(state()->message, c.message);
        EXPECT_FALSE(state()->busy);
        if (c.newScan)
            EXPECT_EQ(pathsOf(state()->scan), std::vector<std::string>{docPath("new")});
        else
            EXPECT_EQ(state()->scan, previous);
        // The host is told to cancel once when the user stops, and not at all when a scan fails by
        // itself.
        EXPECT_EQ(gateway->cancels, c.stop ? 1 : 0);
    }
}

TEST_F(LibraryControllerTest, ASecondScanWhileOneRunsChangesNothing)
{
    gateway->walk = libraryScan({});
    gateway->holdScan = true;
    auto first = library()->scan();
    // The refused scan answers false at once instead of sharing the running one, unlike a second
    // load, which waits for the first.
    auto second = library()->scan();
    ASSERT_TRUE(second.isReady());
    EXPECT_FALSE(second.result()->value());
    EXPECT_EQ(gateway->scans, 1);
    gateway->release();
    await(first);
}

TEST_F(LibraryControllerTest, RescanKeepsGroupsOfUnchangedFilesAndForgetsTheComparisonWhenFilesChanged)
{
    const auto a = libraryEntry("a", 5), b = libraryEntry("b", 5), c = libraryEntry("c", 5);
    const auto app = changed(libraryEntry("Tool.app", 50), [](auto& e) { e.app = true; });
    // The held scan is a finished comparison with one group of three files. The walks below come
    // without groups, so any group seen after a rescan was carried over from here.
    holding(libraryScan({a, b, c, app}, {{a->path, b->path, c->path}}, true));

    // An application changed: the comparison still holds.
    gateway->walk = libraryScan({a, b, c, changed(app, [](auto& e) { e.stamp = "s2"; })});
    await(library()->scan());
    EXPECT_EQ(state()->scan->groups(), (std::vector<bn::DuplicateGroup>{{a->path, b->path, c->path}}));
    EXPECT_TRUE(state()->scan->duplicatesChecked());

    // One file changed, another moved to another root: the group loses both.
    gateway->walk =
        libraryScan({a, changed(b, [](auto& e) { e.stamp = "s2"; }), changed(c, [](auto& e) { e.root = "/home"; })});
    // The file b has a new stamp and c a new root, so both leave the group. Only a would remain,
    // and one file is no duplicate, so the group goes too. The files are no longer the ones
    // compared, so the comparison no longer counts as done.
    await(library()->scan());
    EXPECT_TRUE(state()->scan->groups().empty());
    EXPECT_FALSE(state()->scan->duplicatesChecked());
}

TEST_F(LibraryControllerTest, RescanDoesNotForgetFilesThatCouldNotBeCompared)
{
    const auto a = libraryEntry("a", 5), b = libraryEntry("b", 5);
    // The held comparison skipped two files, while the new walk reports none because it compared
    // nothing. Taking over the walk's 0 would make the unchanged files look fully compared.
    holding(libraryScan({a, b}, {}, true, /*skipped=*/2));
    gateway->walk = libraryScan({a, b}, {}, false, /*skipped=*/0);
    await(library()->scan());
    EXPECT_FALSE(state()->scan->duplicatesChecked()) << "two files were never compared";
}

TEST_F(LibraryControllerTest, GrantLoadsAgainWhenGrantedAndStaysQuietWhenThePanelClosed)
{
    holding(libraryScan({}));
    // Taken after the setup, so that the checks below count only the loads caused by grants.
    const int loads = gateway->loads;
    auto granted = library()->grant("applications", true);
    EXPECT_EQ(state()->stage, "Waiting for access");
    await(granted);
    EXPECT_TRUE(granted.result()->value());
    EXPECT_EQ(gateway->grants.back(), (std::pair<std::string, bool>{"applications", true}));
    // The new location becomes known through a load, so a granted access causes exactly one more.
    EXPECT_EQ(gateway->loads, loads + 1);

    // An answer of false is not an error: the user closed the panel. The grant then ends without a
    // message and without a load.
    gateway->grantAnswer = false;
    auto closed = library()->grant("files");
    await(closed);
    EXPECT_FALSE(closed.result()->value());
    EXPECT_FALSE(state()->busy);
    EXPECT_TRUE(state()->message.isEmpty());
    EXPECT_EQ(gateway->loads, loads + 1);

    // A host error carries text meant for the user and is shown word for word. The type error
    // further down is a malformed reply, so a general message takes its place.
    gateway->grantAnswer = Error::host("denied", "Choose a folder inside your home folder.");
    await(library()->grant("files"));
    EXPECT_EQ(state()->message, "Choose a folder inside your home folder.");
    gateway->grantAnswer = Error::type("bad reply");
    await(library()->grant("files"));
    EXPECT_EQ(state()->message, "Access could not be saved.");
}

// What an operation's future answers: true when a void operation ended, else its value.
template <class T>
bn::Future<bool> answerOf(const bn::Future<T>& future)
{
    // The callback holds a copy of the promise that completes the same future, so the answer still
    // arrives after this function has returned.
    bn::Promise<bool> answer;
    future.then([answer](const bn::Result<T>& r) {
        if constexpr (std::is_void_v<T>)
            answer.complete(r.ok());
        else
            answer.complete(r.value());
    });
    return answer.future();
}

TEST_F(LibraryControllerTest, AnOperationCutShortByTheControllersEndStillAnswersAndAsksNoMore)
{
    using Controller = bn::DesktopLibraryController;
    // Each case starts one operation and states what its future must answer once the controller
    // has ended.
    struct Case {
        const char* name;
        bool moveFirst;  // an earlier Trash move gives Undo something to restore
        std::function<bn::Future<bool>(Controller&)> start;
        bool answer;  // the fallback: a scan or grant that did not finish did nothing
    };
    // Load, duplicate check, trash and undo return no value, so for them true means only that the
    // future completed without an error. Scan and grant report success themselves and must answer
    // false.
    const Case cases[] = {
        {"load", false, [](Controller& c) { return answerOf(c.load(true)); }, true},
        {"scan", false, [](Controller& c) { return answerOf(c.scan()); }, false},
        {"grant", false, [](Controller& c) { return answerOf(c.grant("files")); }, false},
        {"duplicate check", false, [](Controller& c) { return answerOf(c.checkDuplicates()); }, true},
        {"trash", false, [](Controller& c) { return answerOf(c.trash({docPath("a")})); }, true},
        {"undo", true, [](Controller& c) { return answerOf(c.undo()); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        container.reset();
        gateway = std::make_shared<FakeLibraryGateway>();
        gateway->walk = libraryScan({libraryEntry("a", 5)});
        holding(libraryScan({libraryEntry("a", 5), libraryEntry("b", 5)}));
        if (c.moveFirst)
            await(library()->trash({docPath("b")}));
        // Keeps the controller object alive after the container is reset, since the started
        // operation was given a reference to it.
        auto controller = library();
        // Adds up the calls recorded by the gateway, so that one number shows whether anything
        // more was asked of the host.
        auto calls = [&] {
            return gateway->loads + gateway->scans + gateway->begins + int(gateway->saves.size())
                   + int(gateway->grants.size()) + int(gateway->compares.size()) + int(gateway->removed.size())
                   + int(gateway->restores.size());
        };
        const bn::Future<bool> answer = c.start(*controller);
        // Read after the start, so the first step and, for undo, the earlier move are already
        // included. Any growth from here on is a later step.
        const int asked = calls();
        container.reset();  // disposes the controller while its first step waits
        ASSERT_TRUE(spinUntil([&] { return answer.isReady(); })) << "the caller was left waiting";
        EXPECT_EQ(answer.result()->value(), c.answer);
        // A later step would be sent from the event loop, so it needs a few rounds to show up
        // before the count is compared.
        drainEvents(5);
        EXPECT_EQ(calls(), asked) << "a step after the controller's end reached the host";
    }
}

TEST_F(LibraryControllerTest, ShareTheDesktopOperationLock)
{
    auto lock = library();  // created first
    // The lease holds the lock until other.reset() gives it back further down.
    auto other = container->notifier(bn::desktopOperationLockProvider)->tryAcquire("buildCaches");
    ASSERT_TRUE(other);
    auto scanned = library()->scan();
    // The scan is refused at once rather than queued until the lock opens.
    EXPECT_TRUE(scanned.isReady());
    EXPECT_EQ(gateway->scans, 0) << "nothing is sent while another desktop operation runs";

    // The Build caches page's follow-up scan runs under its lease.
    gateway->walk = libraryScan({libraryEntry("a", 1)});
    bool done = false;
    auto link = container->read(bn::desktopLibraryLinkProvider);
    ASSERT_TRUE(link);
    // Unlike a plain scan(), this one goes through although "buildCaches" holds the lock, because
    // it belongs to that operation.
    link->scanAfterFolders().then([&](const bn::Result<void>&) { done = true; });
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_EQ(gateway->scans, 1);
    EXPECT_TRUE(state()->scan);

    // A load asked for meanwhile runs once the lock opens.
    link->loadStored();
    drainEvents(5);
    EXPECT_EQ(gateway->loads, 0);
    other.reset();
    ASSERT_TRUE(spinUntil([&] { return gateway->loads == 1; }));

    // And the library holds the lock while it works.
    gateway->holdScan = true;
    // The wait above ends as soon as the gateway has counted the load, which may be before the
    // library has finished with it. These events let the load end and return the lock; otherwise
    // the scan below could be refused.
    drainEvents(5);
    auto running = library()->scan();
    EXPECT_TRUE(container->notifier(bn::desktopOperationLockProvider)->heldBy("library"));
    gateway->release();
    await(running);
    // The lock must be free again when the scan's future completes, or the next desktop operation
    // would be locked out.
    EXPECT_FALSE(container->notifier(bn::desktopOperationLockProvider)->held());
}

}  // namespace
