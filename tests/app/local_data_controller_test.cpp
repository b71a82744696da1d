// The local data controller: refusals, the serial save chain in which only
// the newest save decides the error, retry, and the checked bookkeeping.
#include <gtest/gtest.h>

#include "app/services/LocalDataProviders.h"
#include "app/services/MemoryLocalStore.h"

namespace bn {
namespace {

// A store whose writes finish only when the test says so.
class FakeStore : public LocalStore {
public:
    // Keeps the record as it was handed over next to the promise behind the returned future, so a
    // test can inspect the data first and settle the write later.
    struct Write {
        LocalData data;
        Promise<void> done;
    };
    std::vector<Write> writes;  // every write started, in order
    // A read fails unless a test sets this, so reaching the store by mistake shows up as an error.
    Result<LocalData> nextRead = Error::io(QStringLiteral("unreadable"));
    int reads = 0;

    Future<LocalData> read() override
    {
        ++reads;
        return Future<LocalData>::ready(nextRead);
    }
    // The returned future stays pending until finish() is called with the position this write got
    // in `writes`. Entries are never removed, so a position stays valid for the whole test.
    Future<void> write(const LocalData& data) override
    {
        writes.push_back({data, Promise<void>()});
        return writes.back().done.future();
    }
    // `at` throws for a write that has not started, so a test that finishes a save too early fails
    // instead of passing silently. Continuations run inside this call: the tests look for the next
    // queued write right after it.
    void finish(std::size_t index, bool success)
    {
        writes.at(index).done.complete(success ? ok() : Result<void>(Error::io(QStringLiteral("disk full"))));
    }
};

// start() must run before a test uses `controller` or current(), because both pointers are empty
// until then. The store is created with the fixture and shared, so it can still be inspected after
// the container is gone.
class LocalDataControllerTest : public ::testing::Test {
protected:
    // The default record accepts changes at once. Passing LocalData::startupFallback() instead
    // begins in the not loaded state, where changes are refused.
    void start(LocalData initial = LocalData::defaults())
    {
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            localStoreProvider.overrideWithValue(store), initialLocalDataProvider.overrideWithValue(initial)});
        controller = container->notifier(localDataProvider);
    }
    // Returns a copy, so a value taken here does not follow later changes; call it again after
    // each step.
    LocalData current() { return *container->read(localDataProvider); }

    std::shared_ptr<FakeStore> store = std::make_shared<FakeStore>();
    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<LocalDataController> controller;
};

const QString kSaveFailed = QStringLiteral("Changes are active for this session. Saving failed.");

TEST_F(LocalDataControllerTest, EveryChangeIsRefusedWhileNotLoaded)
{
    start(LocalData::startupFallback());
    // Holds what read() returned rather than a copied LocalData, so the comparison at the end also
    // notices an equal record that was published anew.
    const auto before = container->read(localDataProvider);
    const std::vector<Future<void>> calls = {
        controller->protect({"a"}),      controller->record(ScanSummary{}),
        controller->clearHistory(),      controller->recordCleanup(100, 1, true),
        controller->undoCleanup(100, 1),
    };
    // A refusal is not reported as an error: the future is already complete and holds success, so
    // a caller that waits on it neither hangs nor sees a failure.
    for (const auto& call : calls) {
        ASSERT_TRUE(call.isReady());
        EXPECT_TRUE(*call.result());
    }
    EXPECT_EQ(container->read(localDataProvider), before);  // not even a new record
    EXPECT_TRUE(store->writes.empty());
}

TEST_F(LocalDataControllerTest, ChangesAreVisibleAtOnceAndWrittenOneAtATimeInOrder)
{
    start();
    const auto first = controller->protect({"a"});
    // Trace: the list is ["a"]; "b" is appended, the empty id is dropped and "a" is already there,
    // which leaves ["a", "b"].
    const auto second = controller->protect({"b", "", "a"});  // the empty id is skipped
    EXPECT_EQ(current().protectedIds.items(), (QStringList{"a", "b"}));
    ASSERT_EQ(store->writes.size(), 1u);  // the second waits for the first
    EXPECT_EQ(store->writes[0].data.protectedIds.items(), QStringList{"a"});

    // Finishing a write resolves only the future of its own change, then starts the next one with
    // the record that includes the second change.
    store->finish(0, true);
    EXPECT_TRUE(first.isReady());
    EXPECT_FALSE(second.isReady());
    ASSERT_EQ(store->writes.size(), 2u);
    EXPECT_EQ(store->writes[1].data.protectedIds.items(), (QStringList{"a", "b"}));
    store->finish(1, true);
    EXPECT_TRUE(second.isReady());
    EXPECT_FALSE(current().error.has_value());
}

// Each accepted change takes the next position in `writes`: "a" is 0, "b" 1, "c" 2, "d" 3, the
// history entry 4 and the retry 5. Inserting a change here shifts all later finish() calls.
TEST_F(LocalDataControllerTest, OnlyTheNewestSaveDecidesTheError)
{
    start();
    // The older save fails, the newer succeeds: no error.
    controller->protect({"a"});
    controller->protect({"b"});
    // A failed write must not stop the chain. Write 1 starts only after this one ends, and
    // finish(1) would throw if it had not started.
    store->finish(0, false);
    EXPECT_FALSE(current().error.has_value());
    store->finish(1, true);
    EXPECT_FALSE(current().error.has_value());

    // The older succeeds, the newer fails: the error shows, on the record as it is now.
    controller->protect({"c"});
    controller->protect({"d"});
    store->finish(2, true);
    EXPECT_FALSE(current().error.has_value());
    // This becomes save 4 and waits behind "d". From here on the result of save 3 can no longer
    // set or clear the error.
    controller->record(ScanSummary{UtcTime{}, 7, std::nullopt});  // a change made while "d" is written
    store->finish(3, false);
    EXPECT_FALSE(current().error.has_value());  // "d" is no longer the newest
    store->finish(4, false);
    EXPECT_EQ(current().error, kSaveFailed);
    EXPECT_EQ(current().protectedIds.items(), (QStringList{"a", "b", "c", "d"}));  // kept in memory
    ASSERT_EQ(current().history.size(), 1u);

    // Retry while loaded writes the current record again and clears the error.
    const auto retried = controller->retry();
    // Nothing is pending at this point, so the retry starts its write immediately as the sixth
    // one.
    ASSERT_EQ(store->writes.size(), 6u);
    EXPECT_EQ(store->writes[5].data.protectedIds, current().protectedIds);
    store->finish(5, true);
    EXPECT_TRUE(retried.isReady());
    EXPECT_FALSE(current().error.has_value());
}

// What retry() does depends on `loaded`: a loaded record is written again, while one that is not
// loaded is read from the store. Writing in the second case would replace the saved data with the
// fallback.
TEST_F(LocalDataControllerTest, RetryWhileNotLoadedReadsTheStoreAgain)
{
    start(LocalData::startupFallback());
    // The future completes even though the read fails; the failure shows only in the record, which
    // keeps its startup message.
    ASSERT_TRUE(controller->retry().isReady());
    EXPECT_EQ(store->reads, 1);
    EXPECT_FALSE(current().loaded);  // a failed read changes nothing
    EXPECT_EQ(current().error, QStringLiteral("Saved protection is unavailable. Restart or retry in Settings."));

    LocalData saved;
    saved.protectedIds = IdSet({"x"});
    store->nextRead = saved;
    controller->retry();
    EXPECT_TRUE(current().loaded);
    EXPECT_FALSE(current().error.has_value());
    EXPECT_EQ(current().protectedIds.items(), QStringList{"x"});
    // Loading publishes the stored record without writing it back.
    EXPECT_TRUE(store->writes.empty());

    controller->protect({"y"});  // changes are accepted again
    EXPECT_EQ(store->writes.size(), 1u);
}

TEST_F(LocalDataControllerTest, CleanupBookkeepingFailsWithoutPublishingOrWriting)
{
    start();
    const auto before = container->read(localDataProvider);
    // Zero items end in success without effect, unlike the negative count below, which is an
    // error. CleanupProgress::add itself rejects bytes without items, so this case has to be
    // caught before it.
    EXPECT_TRUE(*controller->recordCleanup(100, 0).result());  // 0 items: refused
    const auto rejected = controller->recordCleanup(100, -1);
    ASSERT_TRUE(rejected.isReady());
    ASSERT_FALSE(*rejected.result());
    EXPECT_EQ(rejected.result()->error().message, QStringLiteral("Cleanup amounts must be nonnegative and consistent"));
    EXPECT_EQ(container->read(localDataProvider), before);
    EXPECT_TRUE(store->writes.empty());

    controller->recordCleanup(1000, 4, true);
    // The first save must end here, or the write of the later undo would stay queued and the count
    // of 2 at the end would not be reached.
    store->finish(0, true);
    const auto partial = controller->undoCleanup(10, 4);  // all items back, 990 bytes left over
    ASSERT_TRUE(partial.isReady());
    EXPECT_EQ(partial.result()->error().message, QStringLiteral("Cannot undo cleanup that was not recorded"));
    EXPECT_EQ(current().cleanup, (CleanupProgress{1000, 4, 0, 0, 0}));
    EXPECT_EQ(store->writes.size(), 1u);

    controller->undoCleanup(1000, 4);
    EXPECT_EQ(current().cleanup, CleanupProgress{});
    EXPECT_EQ(store->writes.size(), 2u);
}

TEST_F(LocalDataControllerTest, HistoryKeepsTheNewestTwentyAndUnprotectingStillWrites)
{
    // The front of the list is the newest entry, so the last one pushed here is the oldest. With a
    // limit of 20 the entries are 0 to 19; recording 99 puts it in front, drops 19 and leaves 18
    // at the back.
    LocalData initial;
    for (int i = 0; i < kMaxHistory; ++i)
        initial.history.push_back(ScanSummary{UtcTime{}, i, std::nullopt});
    initial.protectedIds = IdSet({"a"});
    start(initial);

    controller->record(ScanSummary{UtcTime{}, 99, 1});
    ASSERT_EQ(current().history.size(), static_cast<std::size_t>(kMaxHistory));
    EXPECT_EQ(current().history.front().files, 99);
    EXPECT_EQ(current().history.back().files, kMaxHistory - 2);  // the oldest was dropped

    store->finish(0, true);
    // `false` removes the ids. Removing one that is not in the list leaves the list unchanged but
    // still counts as a change that gets saved.
    controller->protect({"not-protected"}, false);
    EXPECT_EQ(current().protectedIds.items(), QStringList{"a"});
    EXPECT_EQ(store->writes.size(), 2u);

    store->finish(1, true);
    controller->clearHistory();
    EXPECT_TRUE(current().history.empty());
}

TEST_F(LocalDataControllerTest, SaveFinishingAfterTheContainerEndedPublishesNothing)
{
    start();
    controller->protect({"a"});
    // The token has to be taken while the controller is still in use; it reports the end of its
    // life after the container is destroyed.
    const AliveToken token = controller->aliveToken();
    auto held = controller;  // a widget could still hold the controller
    controller.reset();
    container.reset();
    EXPECT_FALSE(token.alive());
    // The write was started before the container ended, so its failure arrives at a disposed
    // controller. It must leave the state alone, hence no error on the held object.
    store->finish(0, false);
    EXPECT_FALSE(held->state()->error.has_value());
    EXPECT_TRUE(held->protect({"b"}).isReady());  // disposed: refused
    EXPECT_EQ(store->writes.size(), 1u);
}

// A store shared with another running copy, which has changed the record since
// this copy read it.
class SharedStore : public MemoryLocalStore {
public:
    // Stands for the record on disk. Tests change it directly to play the part of the other copy.
    LocalData disk = LocalData::defaults();
    // Ignores the caller's record and applies the change to `disk`. A failed change leaves `disk`
    // as it was and its error is returned; otherwise the caller gets the whole merged record.
    Future<LocalData> update(const LocalData&, const Change& change) override
    {
        Result<LocalData> next = change(disk);
        if (next)
            disk = next.value();
        return Future<LocalData>::ready(next);
    }
};

TEST(LocalDataControllerSharedTest, ChangesApplyToTheStoredRecordAndItIsPublished)
{
    // The container starts from the default record, which knows nothing of the other copy's
    // changes. Applying a change to that record and saving it would lose "x" and the first 1000
    // bytes.
    auto shared = std::make_shared<SharedStore>();
    ProviderContainer container(
        std::vector<Override>{localStoreProvider.overrideWithValue(shared),
                              initialLocalDataProvider.overrideWithValue(LocalData::defaults())});
    auto controller = container.notifier(localDataProvider);
    // The other copy trashed one folder of 1000 bytes and protected "x".
    shared->disk = shared->disk.copy({.protectedIds = IdSet({"x"})});
    shared->disk = shared->disk.copy({.cleanup = *CleanupProgress{}.add(1000, 1, true, 0)});

    // The stored totals are 1000 bytes and 1 item, so adding 500 bytes and 1 item gives 1500 and
    // 2.
    EXPECT_TRUE(*controller->recordCleanup(500, 1, true).result());
    EXPECT_TRUE(*controller->protect({"y"}).result());
    EXPECT_EQ(shared->disk.cleanup.trashedItems, 2);
    EXPECT_EQ(shared->disk.cleanup.trashedBytes, 1500);
    EXPECT_EQ(shared->disk.protectedIds.items(), (QStringList{"x", "y"}));
    // The controller has to publish the record that update() returned, not its own one with the
    // change added, which would show 1 item and only "y".
    const LocalData shown = *container.read(localDataProvider);
    EXPECT_EQ(shown.cleanup.trashedItems, 2);
    EXPECT_EQ(shown.protectedIds.items(), (QStringList{"x", "y"}));
    EXPECT_TRUE(shown.loaded);
}

TEST(LocalDataProvidersTest, DefaultsAreAMemoryStoreAndTheDefaultRecord)
{
    ProviderContainer container;
    EXPECT_EQ(*container.read(localDataProvider), LocalData::defaults());
    ASSERT_TRUE(std::dynamic_pointer_cast<MemoryLocalStore>(container.read(localStoreProvider)));
    auto done = container.notifier(localDataProvider)->protect({"m"});
    EXPECT_TRUE(done.isReady());  // the memory store writes at once
    // Reading through the provider again finds "m", which shows that the controller and this read
    // use the same store object.
    auto stored = container.read(localStoreProvider)->read();
    EXPECT_EQ(stored.result()->value().protectedIds.items(), QStringList{"m"});
}

}  // namespace
}  // namespace bn
