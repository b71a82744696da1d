// The desktop library end to end in one process: the app's controller and
// gateway on the engine's channel, served by the real host bridge over a
// temporary home folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/features/file_library/application/DesktopLibraryController.h"
#include "app/services/HostChannels.h"
#include "app/services/LocalDataProviders.h"
#include "tests/host/bridge_fixture.h"

namespace {

using namespace bridgetest;

// Seeds a small home folder, starts the host over it, grants access to the whole home and then
// builds a provider container on the host's messenger. The tests drive the controller from that
// container, wait for each returned future by running the event loop, and check both the
// controller's state and the files on disk. Steps within a test build on each other, so their
// order matters.
class LibraryBridgeTest : public BridgeFixture {
protected:
    // The files exist before the host starts, and the grant is in place before any provider can
    // send a request. A failed assertion here makes the framework skip the test body, so no test
    // runs without the grant.
    void SetUp() override
    {
        BridgeFixture::SetUp();
        for (const char* name : {"Documents", "Downloads", "Applications"})
            makeDir(home + "/" + name);
        // These two hold the same bytes and are the one duplicate group the first test expects.
        writeFile(home + "/Documents/a.txt", "the same words");
        writeFile(home + "/Documents/b.txt", "the same words");
        writeFile(home + "/Documents/c.txt", "other words ...");  // same size, other content
        writeFile(home + "/Downloads/d.bin", "download");
        writeFile(home + "/Documents/empty.txt", "");
        start();
        ASSERT_TRUE(grantWith("developer", home).isSuccess());
        // Default local data gives the Trash counter a known start, so the tests can check exact
        // values of it.
        container = std::make_unique<bn::ProviderContainer>(
            std::vector<bn::Override>{bn::binaryMessengerProvider.overrideWithValue(messenger),
                                      bn::initialLocalDataProvider.overrideWithValue(bn::LocalData::defaults())});
    }
    // The container was given the fixture's messenger, so it goes first, while the base fixture is
    // still up. After a failed SetUp it may be null, and reset() accepts that.
    void TearDown() override
    {
        container.reset();
        BridgeFixture::TearDown();
    }

    // Asks the container each time, and callers read state() again after each wait, since a state
    // taken earlier does not show later changes.
    std::shared_ptr<bn::DesktopLibraryController> library()
    {
        return container->notifier(bn::desktopLibraryControllerProvider);
    }
    template <class T>
    void await(const bn::Future<T>& future)
    {
        ASSERT_TRUE(bntest::spinUntil([&] { return future.isReady(); }, 20000));
        bntest::drainEvents(3);
    }
    std::string doc(const char* name) { return home + "/Documents/" + name; }
    bool exists(const std::string& path) { return std::filesystem::exists(path); }

    // Held by pointer so that TearDown can destroy it at a chosen moment.
    std::unique_ptr<bn::ProviderContainer> container;
};

// One continuous story: scan, compare, reload, trash, refused deletion, undo, then an undo that
// comes too late. Each part starts from the files and state the previous one left.
TEST_F(LibraryBridgeTest, ScanCompareRemoveAndUndoAgainstTheRealHost)
{
    await(library()->load());
    EXPECT_TRUE(library()->state()->fileAccess());
    EXPECT_FALSE(library()->state()->scan) << "nothing stored yet";

    // A set, because progress arrives many times: repeats of one session collapse to a single
    // entry, and a foreign session would make it two.
    std::set<QString> sessions;
    auto sub = library()->listen([&](const auto& s) {
        if (s->activity && !s->activity->session.isEmpty())
            sessions.insert(s->activity->session);
    });
    // The future is kept because its result is read below; a true value means the scan succeeded.
    auto scanned = library()->scan();
    await(scanned);
    ASSERT_TRUE(scanned.result()->value()) << library()->state()->message.toStdString();
    const auto scan = library()->state()->scan;
    ASSERT_TRUE(scan);
    EXPECT_TRUE(scan->byPath().count(doc("a.txt")));
    EXPECT_EQ(scan->byPath().at(home + "/Downloads/d.bin")->area, "downloads");
    EXPECT_EQ(sessions.size(), 1u) << "progress of the scan's own session only";

    await(library()->checkDuplicates());
    // Taken again after the comparison, because the groups are read from the scan the state holds
    // now.
    const auto compared = library()->state()->scan;
    EXPECT_TRUE(compared->duplicatesChecked());
    // Fatal on purpose: indexing the first group is only valid when there is one.
    ASSERT_EQ(compared->groups().size(), 1u);
    auto group = compared->groups()[0];  // in the walk's order
    std::sort(group.begin(), group.end());
    EXPECT_EQ(group, (bn::DuplicateGroup{doc("a.txt"), doc("b.txt")}));
    EXPECT_TRUE(library()->state()->message.isEmpty()) << library()->state()->message.toStdString();

    // The next start reads the same index back.
    auto again = std::make_unique<bn::ProviderContainer>(
        std::vector<bn::Override>{bn::binaryMessengerProvider.overrideWithValue(messenger),
                                  bn::initialLocalDataProvider.overrideWithValue(bn::LocalData::defaults())});
    // This container shares the host but none of the first one's memory, so the scan it shows must
    // have come back through the host.
    auto second = again->notifier(bn::desktopLibraryControllerProvider);
    auto loaded = second->load();
    await(loaded);
    ASSERT_TRUE(second->state()->scan);
    // Compared unsorted, so the order of groups and of their members must survive storing too.
    EXPECT_EQ(second->state()->scan->groups(), compared->groups());
    again.reset();

    // Removes one of the two copies; b.txt must stay, and the counter of trashed items goes from 0
    // to 1.
    await(library()->trash({doc("a.txt")}, {.duplicates = true}));
    EXPECT_EQ(library()->state()->message, "1 moved to Trash.");
    EXPECT_FALSE(exists(doc("a.txt")));
    EXPECT_TRUE(exists(doc("b.txt")));
    EXPECT_EQ(container->read(bn::localDataProvider)->cleanup.trashedItems, 1);

    // A file changed after the scan is refused by the host and kept.
    writeFile(doc("c.txt"), "changed content!");
    // The future still completes when the host refuses: the outcome is one entry in failures and a
    // message, with the file left on disk.
    await(library()->deletePermanently({doc("c.txt")}));
    EXPECT_TRUE(exists(doc("c.txt")));
    ASSERT_EQ(library()->state()->failures.size(), 1u);
    EXPECT_FALSE(library()->state()->failures[0].reason.isEmpty());
    EXPECT_EQ(library()->state()->message, "Nothing was deleted. 1 item was kept; see Items kept for why.");

    // The file comes back as it left: into its group again, still compared.
    await(library()->undo());
    // The refused deletion in between did not replace the Trash step as the thing to undo.
    EXPECT_EQ(library()->state()->message, "1 restored.");
    EXPECT_TRUE(exists(doc("a.txt")));
    EXPECT_TRUE(library()->state()->scan->byPath().count(doc("a.txt")));
    EXPECT_TRUE(library()->state()->scan->duplicatesChecked());
    ASSERT_EQ(library()->state()->scan->groups().size(), 1u);
    group = library()->state()->scan->groups()[0];
    std::sort(group.begin(), group.end());
    EXPECT_EQ(group, (bn::DuplicateGroup{doc("a.txt"), doc("b.txt")}));
    // Undo takes the item off the counter again, from 1 back to 0.
    EXPECT_EQ(container->read(bn::localDataProvider)->cleanup.trashedItems, 0);

    // Moved again, and the Trash emptied elsewhere: Undo says where it went.
    await(library()->trash({doc("a.txt")}));
    EXPECT_EQ(library()->state()->message, "1 moved to Trash.");
    // Removes the trashed contents without telling the controller, so the undo below starts out
    // believing it can restore the file.
    std::filesystem::remove_all(std::string(qgetenv("XDG_DATA_HOME")) + "/Trash/files");
    await(library()->undo());
    EXPECT_EQ(library()->state()->message, "0 restored. 1 item is no longer in the Trash, so it cannot be put back.");
    // An undo that finds nothing to restore is used up and is not offered again.
    EXPECT_FALSE(library()->canUndo());
}

// The cancel is issued right after the start, before this test runs the event loop again, and the
// future must still complete.
TEST_F(LibraryBridgeTest, AComparisonStoppedByTheUserKeepsThePreviousGroups)
{
    await(library()->load());
    await(library()->scan());
    const auto before = library()->state()->scan;
    auto comparing = library()->checkDuplicates();
    library()->cancel();
    await(comparing);
    EXPECT_EQ(library()->state()->message, "Comparison stopped. Previous results are still available.");
    // The state must hold the same scan as before the comparison, with nothing half finished put
    // in its place.
    EXPECT_EQ(library()->state()->scan, before);
}

// Checks that files of equal size are compared over their whole length, and that a file altered
// midway is reported instead of grouped.
TEST_F(LibraryBridgeTest, LargeFilesAreToldApartByTheirEndsAndAFileChangedDuringTheComparisonIsNotGrouped)
{
    // 200 KiB files: "late" differs from "base" only in its last byte, "mid"
    // only in its middle; "copy" and "changing" are copies of "base", and
    // "changing" is rewritten (same size, new content) while the comparison runs.
    std::string body(200 * 1024, 'x');
    // Gives i = 0, 1, 2 the letters a, f, k. The i / 977 term shifts the pattern every 977 bytes,
    // so the text does not simply repeat every 26.
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>('a' + (i * 31 + i / 977) % 26);
    // Returns a copy with one byte replaced. The body holds only the letters a to z, so '#'
    // differs at any position, and the size stays 204800.
    const auto variant = [&](std::size_t at) {
        std::string other = body;
        other[at] = '#';
        return other;
    };
    for (const char* name : {"base", "copy", "changing"})
        writeFile(doc(name), body);
    // The changed bytes are at index 204799, the very last, and at 102400, the exact middle.
    writeFile(doc("late"), variant(body.size() - 1));
    writeFile(doc("mid"), variant(body.size() / 2));
    // Old times, so the rewrite below moves them whatever the clock's tick.
    for (const char* name : {"base", "copy", "changing", "late", "mid"}) {
        const timespec old[2] = {{1700000000, 0}, {1700000000, 0}};
        ::utimensat(AT_FDCWD, doc(name).c_str(), old, 0);
    }
    await(library()->load());
    await(library()->scan());

    // Limits the rewrite to one, and shows afterwards that it happened at all.
    bool rewritten = false;
    // The listener writes the file itself, so the change lands while the comparison is still busy
    // and after the scan recorded the old file.
    auto sub = library()->listen([&](const auto& s) {
        // The first progress comes with the answers of the first reads.
        if (!rewritten && s->busy && s->activity && !s->activity->paths.isEmpty()) {
            rewritten = true;
            writeFile(doc("changing"), variant(10));
        }
    });
    await(library()->checkDuplicates());
    // Without this check the test could pass for the wrong reason if no progress had arrived.
    EXPECT_TRUE(rewritten);
    const auto scan = library()->state()->scan;
    ASSERT_TRUE(scan->duplicatesChecked());
    // A copy, sorted inside each group and then across groups, so that the check does not depend
    // on the walk's order.
    std::vector<bn::DuplicateGroup> groups = scan->groups();
    for (auto& group : groups)
        std::sort(group.begin(), group.end());
    std::sort(groups.begin(), groups.end());
    EXPECT_EQ(groups, (std::vector<bn::DuplicateGroup>{{doc("a.txt"), doc("b.txt")}, {doc("base"), doc("copy")}}));
    // Only "changing" counts here; "late" and "mid" were compared and simply found different.
    EXPECT_EQ(library()->state()->message, "1 files could not be compared.");
}

}  // namespace
