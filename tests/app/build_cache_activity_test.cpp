// Scan activity values, the host's progress feed, and the desktop operation lock.
#include <gtest/gtest.h>

#include "app/features/build_caches/data/HostBuildCacheGateway.h"
#include "app/features/desktop_shared/application/DesktopOperationLock.h"
#include "app/features/file_library/application/DesktopScanActivityFeed.h"
#include "app/features/file_library/data/HostScanProgressSource.h"
#include "app/services/HostChannels.h"
#include "engine/EventChannel.h"
#include "engine/MethodChannel.h"
#include "tests/support/TestSupport.h"

namespace {

using bn::ScanActivity;
using engine::List;
using engine::Map;
using engine::Value;

// The newest path stands first and the list is cut at three. Visiting "a" again after c, b, a
// moves it instead of listing it twice, and "d" then pushes out "b", the oldest visit.
TEST(ScanActivityTest, VisitMovesARepeatedPathToTheFrontAndKeepsThree)
{
    ScanActivity activity;
    activity = activity.visit("a").visit("b").visit("c");
    EXPECT_EQ(activity.paths, (QStringList{"c", "b", "a"}));
    activity = activity.visit("a");
    EXPECT_EQ(activity.paths, (QStringList{"a", "c", "b"}));
    activity = activity.visit("d");
    EXPECT_EQ(activity.paths, (QStringList{"d", "a", "c"}));
    // Counts visits, not distinct paths: three at first, then "a" again and "d" make 5.
    EXPECT_EQ(activity.checked, 5);
}

TEST(ScanActivityTest, FromMapReadsEventsAndRejectsWrongTypes)
{
    // The number among the paths is skipped and does not use up one of the three places, so "a",
    // "b" and "c" stay and "d" is cut. The fraction of 12.9 is dropped.
    auto read = ScanActivity::fromMap(
        Value(Map{{"session", "s1"}, {"paths", Value(List{"a", Value(3), "b", "c", "d"})}, {"checked", 12.9}}));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->session, "s1");
    EXPECT_EQ(read->paths, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(read->checked, 12);

    // Missing keys are no error: an empty map reads as a default activity.
    auto empty = ScanActivity::fromMap(Value(Map{}));
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, ScanActivity{});

    // A wrong type for a key itself fails the read, unlike a wrong element inside "paths".
    // Infinity is refused because it has no integer value, and a list is refused because the event
    // must be a map.
    const Value wrong[] = {
        Value(Map{{"session", Value(1)}}),
        Value(Map{{"paths", "a"}}),
        Value(Map{{"checked", "12"}}),
        Value(Map{{"checked", std::numeric_limits<double>::infinity()}}),
        Value(List{}),
    };
    for (const auto& value : wrong)
        EXPECT_FALSE(ScanActivity::fromMap(value));
}

// A host with "libraryProgressAvailable" and the progress event stream.
class ProgressHost : public engine::StreamHandler {
public:
    std::optional<engine::MethodError> onListen(const Value&, std::shared_ptr<engine::EventSink> events) override
    {
        // Keeping the sink lets a test send events, and a sink that is set shows that the feed has
        // subscribed.
        sink = std::move(events);
        return std::nullopt;
    }
    std::optional<engine::MethodError> onCancel(const Value&) override { return std::nullopt; }
    std::shared_ptr<engine::EventSink> sink;
};

// Host and container share one messenger, so the feed under test talks to the handlers set here. A
// test calls answerAvailability() first, since the container does not exist before it.
struct DesktopScanActivityFeedTest : ::testing::Test {
    std::shared_ptr<engine::BinaryMessenger> messenger = engine::createMessenger();
    std::shared_ptr<ProgressHost> host = std::make_shared<ProgressHost>();
    std::unique_ptr<bn::ProviderContainer> container;

    // Sets the host's handlers, then builds a fresh container, so a test can call it repeatedly
    // and start with a new feed each time. Methods other than the availability question are
    // answered as not implemented.
    void answerAvailability(std::function<void(engine::MethodReply&)> answer)
    {
        engine::MethodChannel(messenger, protocol::kDesktopChannel)
            .setMethodCallHandler([answer](const engine::MethodCall& call, engine::MethodReply reply) {
                if (call.method == "libraryProgressAvailable")
                    answer(reply);
                else
                    reply.notImplemented();
            });
        engine::EventChannel(messenger, protocol::kScanProgressChannel).setStreamHandler(host);
        container = std::make_unique<bn::ProviderContainer>(
            std::vector<bn::Override>{bn::binaryMessengerProvider.overrideWithValue(messenger)});
    }
    // The first read after answerAvailability() creates the feed; later reads return its current
    // state.
    std::shared_ptr<const bn::DesktopScanActivityFeedState> feed()
    {
        return container->read(bn::desktopScanActivityProvider);
    }
};

TEST_F(DesktopScanActivityFeedTest, EmitsMapEventsOnlyWhenTheHostOffersProgress)
{
    answerAvailability([](engine::MethodReply& reply) { reply.success(Value(true)); });
    feed();
    // The feed listens only after the availability answer has come back, so the test must wait for
    // the sink before it can send.
    ASSERT_TRUE(bntest::spinUntil([&] { return host->sink != nullptr; }));
    host->sink->success(Value(Map{{"session", "s1"}, {"paths", Value(List{"/a"})}, {"checked", 3}}));
    host->sink->success(Value("not a map"));                                  // ignored
    host->sink->success(Value(Map{{"session", "s1"}, {"checked", "many"}}));  // unreadable: reported, not the end
    ASSERT_TRUE(bntest::spinUntil([&] { return !feed()->error.isEmpty(); }));
    // Three events were sent, but the text and the unreadable map are not counted.
    EXPECT_EQ(feed()->received, 1u);
    EXPECT_FALSE(feed()->ended);
    host->sink->success(Value(Map{{"session", "s1"}, {"checked", 4}}));
    ASSERT_TRUE(bntest::spinUntil([&] { return feed()->received == 2; }));
    // The value comes from the newest event and is not added up: 4, not 3 + 4. A readable event
    // also clears the earlier error.
    EXPECT_EQ(feed()->latest->checked, 4);
    EXPECT_TRUE(feed()->error.isEmpty());
    EXPECT_FALSE(feed()->ended);

    host->sink->error("unavailable", "Gone");  // a platform error ends the feed quietly
    ASSERT_TRUE(bntest::spinUntil([&] { return feed()->ended; }));
    EXPECT_TRUE(feed()->error.isEmpty());
    // The last activity outlives the end of the stream.
    EXPECT_EQ(feed()->latest->checked, 4);
}

TEST_F(DesktopScanActivityFeedTest, HostWithoutProgressGivesASilentFeed)
{
    struct Case {
        std::function<void(engine::MethodReply&)> answer;
        bool ended;
    };
    // Anything but true keeps the feed from listening. An answer of false or 1 leaves it open but
    // silent, while a failed call marks it as ended, without an error text.
    const Case cases[] = {
        {[](engine::MethodReply& r) { r.success(Value(false)); }, false},
        {[](engine::MethodReply& r) { r.success(Value(1)); }, false},
        {[](engine::MethodReply& r) { r.notImplemented(); }, true},
        {[](engine::MethodReply& r) { r.error("busy", "Busy"); }, true},
    };
    for (const auto& c : cases) {
        // The host is shared by all the cases, so a sink from an earlier one must not count here.
        host->sink.reset();
        answerAvailability(c.answer);
        feed();
        // Nothing is expected to happen, so there is no condition to wait for; the event loop is
        // simply run for a while before the checks.
        bntest::drainEvents(40);
        EXPECT_EQ(host->sink, nullptr);
        EXPECT_FALSE(feed()->latest);
        EXPECT_EQ(feed()->ended, c.ended);
        EXPECT_TRUE(feed()->error.isEmpty());
    }
}

// The lock is tied to the lease's lifetime: there is no release call, and dropping the last copy
// frees it.
TEST(DesktopOperationLockTest, OneHolderAtATimeUntilTheLastLeaseCopyGoes)
{
    bn::ProviderContainer container;
    auto lock = container.notifier(bn::desktopOperationLockProvider);
    auto first = lock->tryAcquire("buildCaches");
    ASSERT_TRUE(first);
    EXPECT_FALSE(lock->tryAcquire("library"));
    EXPECT_TRUE(lock->heldBy("buildCaches"));
    // The copy shares the lease, so resetting the first one below leaves the lock held.
    auto copy = first;
    first.reset();
    EXPECT_TRUE(lock->held());
    copy.reset();
    EXPECT_FALSE(lock->held());
    EXPECT_TRUE(lock->tryAcquire("library"));
}

}  // namespace
