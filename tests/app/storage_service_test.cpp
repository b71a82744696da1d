// Storage snapshot checks, the host's "storage" reply, and the refreshable
// storage provider.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

#include "app/core/platform/Platform.h"
#include "app/services/HostChannels.h"
#include "app/services/StorageService.h"
#include "engine/MethodChannel.h"
#include "protocol/StorageReply.h"
#include "tests/support/TestSupport.h"

namespace bn {
namespace {

using engine::Map;
using engine::Value;

// Checks storage figures at three levels: the rules for building a snapshot, the reading of the
// host's reply, and the provider that holds the result. StorageSnapshot::create reports the first
// broken rule as an Argument error. The service tests put a handler on a real messenger whose
// answer can be swapped between reads, so malformed replies, a missing method and a phone platform
// all take the same path through read. The provider test then follows one container from an error
// through a reload to fresh data.
TEST(StorageSnapshotTest, ConstructionChecksInOrder)
{
    struct Case {
        std::optional<qint64> capacity, available, allocatable;
        const char* error;  // nullptr: accepted
        std::optional<qint64> free = std::nullopt;
    };
    // Some rows break two rules at once to fix which is reported. Available -5 without a capacity
    // is reported as negative, not as lacking a capacity. Available 101 of 100 with allocatable 5
    // is reported for the available figure first.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, std::nullopt, nullptr},
        {100, 40, 60, nullptr},
        {100, 40, 40, nullptr},
        {100, 40, 100, nullptr},
        {100, std::nullopt, std::nullopt, nullptr},
        {-1, 5, std::nullopt, "Storage measurements must be nonnegative"},
        {std::nullopt, -5, std::nullopt, "Storage measurements must be nonnegative"},
        {std::nullopt, 5, std::nullopt, "Available storage requires a capacity measurement"},
        {100, 101, 5, "Available storage cannot exceed capacity"},
        {100, 40, 39, "Allocatable storage must be between free space and capacity"},
        {100, 40, 101, "Allocatable storage must be between free space and capacity"},
        {100, std::nullopt, 50, "Allocatable storage must be between free space and capacity"},
        {100, 40, std::nullopt, nullptr, 70},
        {100, 40, std::nullopt, "Storage measurements must be nonnegative", -1},
        {100, 40, std::nullopt, "Free storage must be between available space and capacity", 39},
        {100, 40, std::nullopt, "Free storage must be between available space and capacity", 101},
        {100, std::nullopt, std::nullopt, "Free storage must be between available space and capacity", 50},
    };
    for (const Case& c : cases) {
        const auto snapshot =
            StorageSnapshot::create(c.capacity, c.available, c.allocatable, StorageSnapshot::defaultLabel(), c.free);
        if (!c.error) {
            EXPECT_TRUE(snapshot) << snapshot.error().message.toStdString();
            continue;
        }
        ASSERT_FALSE(snapshot) << c.error;
        EXPECT_EQ(snapshot.error().kind, ErrorKind::Argument);
        EXPECT_EQ(snapshot.error().message, QString::fromUtf8(c.error));
    }
    EXPECT_EQ(StorageSnapshot().label(), QStringLiteral("Device storage"));
    // A capacity of 0 gives no fraction instead of a division by zero, and an unknown available
    // figure gives none either.
    EXPECT_FALSE(StorageSnapshot::create(0, 0)->usedFraction().has_value());
    EXPECT_FALSE(StorageSnapshot::create(100, std::nullopt)->usedFraction().has_value());
    EXPECT_DOUBLE_EQ(*StorageSnapshot::create(500000000000, 125000000000)->usedFraction(), 0.75);
    // With free space known, used is capacity less free, as df counts it, and
    // the system's reserve is neither used nor available.
    const auto reserved = StorageSnapshot::create(1000, 100, std::nullopt, QStringLiteral("Disk"), 700).value();
    EXPECT_EQ(reserved.usedBytes(), 300);
    EXPECT_EQ(reserved.reservedBytes(), 600);
    EXPECT_DOUBLE_EQ(*reserved.usedFraction(), 0.3);
    // Without a free figure the available one stands in for it: 1000 - 100 = 900 used, and nothing
    // is counted as reserve.
    EXPECT_EQ(StorageSnapshot::create(1000, 100)->usedBytes(), 900);
    EXPECT_EQ(StorageSnapshot::create(1000, 100)->reservedBytes(), 0);
}

class StorageServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        messenger = engine::createMessenger();
        // The channel object is a temporary; the handler stays registered on the messenger after
        // it is gone. It looks up answer on each call, so a test can change the reply between two
        // reads.
        engine::MethodChannel(messenger, protocol::kMediaChannel)
            .setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodReply reply) {
                ++calls;
                EXPECT_EQ(call.method, "storage");
                answer(reply);
            });
    }
    // Clears the override even when an assertion ends the phone test early.
    void TearDown() override { setTargetPlatformForTesting(std::nullopt); }

    void reply(Value value)
    {
        // Captures the value by copy, since the reply is sent later, when a read turns the event
        // loop.
        answer = [value](engine::MethodReply& r) { r.success(value); };
    }
    // Starts a new read each time and waits for it. A wait that ran out is recorded as a failure
    // and returned as an Io error, so an unfinished result is never dereferenced.
    Result<StorageSnapshot> read()
    {
        const auto future = PlatformStorageService(messenger).readStorage();
        EXPECT_TRUE(bntest::spinUntil([&] { return future.isReady(); }));
        return future.isReady() ? *future.result() : Result<StorageSnapshot>(Error::io(QStringLiteral("timed out")));
    }

    std::shared_ptr<engine::BinaryMessenger> messenger;
    int calls = 0;
    // Has to be set before the first read, because calling an empty std::function throws.
    std::function<void(engine::MethodReply&)> answer;
};

TEST_F(StorageServiceTest, ReadsTheHostsNumbers)
{
    reply(Map{{"capacity", Value::integer(500000000000)},
              {"available", Value::integer(125000000000)},
              {"label", "Computer storage"}});
    auto snapshot = read();
    ASSERT_TRUE(snapshot) << snapshot.error().message.toStdString();
    EXPECT_EQ(snapshot->capacityBytes(), 500000000000);
    EXPECT_FALSE(snapshot->allocatableBytes().has_value());
    EXPECT_EQ(snapshot->label(), QStringLiteral("Computer storage"));
    EXPECT_DOUBLE_EQ(*snapshot->usedFraction(), 0.75);

    // Fractions are cut; a null label gives the default one.
    reply(Map{{"capacity", 1000.9}, {"available", 10.5}, {"allocatable", 20.99}, {"label", nullptr}});
    snapshot = read();
    ASSERT_TRUE(snapshot);
    // The figures 1000.9, 10.5 and 20.99 become 1000, 10 and 20; rounding would have given 1001,
    // 11 and 21.
    EXPECT_EQ(snapshot.value(), StorageSnapshot::create(1000, 10, 20).value());

    // A desktop host's free blocks, the system's reserve among them.
    reply(protocol::StorageReply{1000, 100, std::nullopt, "Computer storage", 700}.toValue());
    snapshot = read();
    ASSERT_TRUE(snapshot) << snapshot.error().message.toStdString();
    EXPECT_EQ(snapshot->freeBytes(), 700);
    EXPECT_EQ(snapshot->usedBytes(), 300);
}

TEST_F(StorageServiceTest, WrongShapesAndFailedChecksFailTheRead)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Type means the reply could not be read as figures: no map, a missing or non-numeric
    // capacity, a value that is not finite, or 1e300, which no 64-bit integer can hold. Argument
    // means the figures were readable but broke a snapshot rule.
    const std::vector<std::pair<Value, ErrorKind>> cases = {
        {Value(), ErrorKind::Type},
        {Value(engine::List{}), ErrorKind::Type},
        {Value(Map{{"available", 1}}), ErrorKind::Type},
        {Value(Map{{"capacity", "big"}, {"available", 1}}), ErrorKind::Type},
        {Value(Map{{"capacity", nan}, {"available", 1}}), ErrorKind::Type},
        {Value(Map{{"capacity", 1e300}, {"available", 1}}), ErrorKind::Type},
        {Value(Map{{"capacity", 100}, {"available", -INFINITY}}), ErrorKind::Type},
        {Value(Map{{"capacity", 100}, {"available", 1}, {"label", 5}}), ErrorKind::Type},
        {Value(Map{{"capacity", 100}, {"available", 101}}), ErrorKind::Argument},
        {Value(Map{{"capacity", 100}, {"available", 50}, {"allocatable", 49}}), ErrorKind::Argument},
    };
    for (const auto& [value, kind] : cases) {
        reply(value);
        const auto snapshot = read();
        ASSERT_FALSE(snapshot) << engine::debugString(value);
        EXPECT_EQ(snapshot.error().kind, kind) << engine::debugString(value);
    }
    // The text from the snapshot check must reach the caller unchanged, not just its kind.
    reply(Map{{"capacity", 100}, {"available", 101}});
    EXPECT_EQ(read().error().message, QStringLiteral("Available storage cannot exceed capacity"));
}

TEST_F(StorageServiceTest, MissingMethodAndPhonesGiveTheEmptySnapshot)
{
    answer = [](engine::MethodReply& r) { r.notImplemented(); };
    auto snapshot = read();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot.value(), StorageSnapshot());

    // The handler that answers notImplemented is still in place and would give the same empty
    // snapshot, so only the call count below can show that phones do not ask the host.
    setTargetPlatformForTesting(TargetPlatform::Android);
    const int before = calls;
    snapshot = read();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot.value(), StorageSnapshot());
    EXPECT_EQ(calls, before);  // no channel call
}

TEST_F(StorageServiceTest, ProviderHoldsTheErrorUntilInvalidatedAndKeepsDataWhileReloading)
{
    answer = [](engine::MethodReply& r) { r.error("unavailable", "Storage is unavailable."); };
    // Overriding the messenger provider is what connects the storage provider in this container to
    // the fake host.
    ProviderContainer container({binaryMessengerProvider.overrideWithValue(messenger)});
    EXPECT_TRUE(container.read(storageSnapshotProvider).isLoading());
    ASSERT_TRUE(bntest::spinUntil([&] { return !container.read(storageSnapshotProvider).isLoading(); }));
    EXPECT_TRUE(container.read(storageSnapshotProvider).hasError());
    EXPECT_EQ(container.read(storageSnapshotProvider).errorText(), QStringLiteral("Storage is unavailable."));
    // Gives an automatic retry the chance to happen before the calls are counted.
    bntest::drainEvents();
    EXPECT_EQ(calls, 1);  // nothing is retried by itself

    // The host would answer properly from here on, but the container keeps its error until
    // invalidate asks for a new read.
    reply(Map{{"capacity", 100}, {"available", 40}});
    container.invalidate(storageSnapshotProvider);
    ASSERT_TRUE(bntest::spinUntil([&] { return container.read(storageSnapshotProvider).hasData(); }));
    EXPECT_EQ(container.read(storageSnapshotProvider).value()->availableBytes(), 40);

    reply(Map{{"capacity", 100}, {"available", 30}});
    container.invalidate(storageSnapshotProvider);
    // Read before the event loop turns, so the reload is still under way and the value must be the
    // earlier 40, not the 30 the host now gives.
    const auto reloading = container.read(storageSnapshotProvider);
    EXPECT_TRUE(reloading.isRefreshing());
    EXPECT_EQ(reloading.value()->availableBytes(), 40);
    ASSERT_TRUE(bntest::spinUntil([&] { return container.read(storageSnapshotProvider).hasData(); }));
    EXPECT_EQ(container.read(storageSnapshotProvider).value()->availableBytes(), 30);
}

}  // namespace
}  // namespace bn
