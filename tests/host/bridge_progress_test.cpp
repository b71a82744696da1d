// Scan progress: the throttled reporter and the replaying event stream.
#include <memory>

#include "bridge_fixture.h"
#include "engine/EventChannel.h"
#include "host/src/bridge/ScanProgressStream.h"
#include "host/src/library/ScanProgressReporter.h"

namespace {

using bridgetest::BridgeFixture;

// Checks scan progress at both ends: the reporter that turns checked paths into spaced-out events,
// and the stream that carries events to a listener. Expected events are built as whole values, so
// the session, the count and the path order are compared together. The reporter runs on a clock
// the test moves by hand, while the stream needs the event loop to turn before anything arrives.
engine::Value progressMap(const std::string& session, std::int64_t checked, std::vector<std::string> paths)
{
    return engine::Value(engine::Map{{"session", session},
                                     {"checked", engine::Value::integer(checked)},
                                     {"paths", engine::Value(engine::List(paths.begin(), paths.end()))}});
}

TEST(ScanProgressReporterTest, FirstThenAtMostOnePerIntervalThenLast)
{
    // The reporter reads this variable through its clock function, so adding to it moves time
    // without waiting.
    double now = 100;
    std::vector<engine::Value> sent;
    bnhost::ScanProgressReporter reporter(
        "s1", [&](const protocol::ScanProgress& p) { sent.push_back(p.toValue()); }, [&] { return now; });
    reporter.report("/a");
    now += 0.05;
    reporter.report("/b");
    now += 0.05;
    reporter.report("/a");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], progressMap("s1", 1, {"/a"}));
    now += 0.03;  // 0.13 s after the first event
    reporter.report("/c");
    ASSERT_EQ(sent.size(), 2u);
    // The count includes repeats, the paths do not: /a, /b, /a, /c make 4 checked, listed newest
    // first as /c, /a, /b.
    EXPECT_EQ(sent[1], progressMap("s1", 4, {"/c", "/a", "/b"}));
    now += 0.01;
    reporter.report("/d");
    // Only 0.01 s have passed since the last event, so /d was held back; finish() sends it
    // regardless. The list holds three paths, so /b drops off.
    reporter.finish();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2], progressMap("s1", 5, {"/d", "/c", "/a"}));
}

TEST(ScanProgressReporterTest, RepeatsAreDroppedAndNothingWithoutASink)
{
    bnhost::ScanProgressReporter reporter("", {}, [] { return 0.0; });
    for (const char* p : {"/a", "/b", "/a"})
        reporter.report(p);
    // The second /a moves to the front and is not listed twice.
    EXPECT_EQ(reporter.paths(), (std::vector<std::string>{"/a", "/b"}));
    reporter.finish();  // no sink: nothing to call

    std::vector<engine::Value> sent;
    bnhost::ScanProgressReporter empty("s", [&](const protocol::ScanProgress& p) { sent.push_back(p.toValue()); });
    // Finishing without one report still sends an event, with a count of 0 and no paths.
    empty.finish();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], progressMap("s", 0, {}));
}

class ProgressStreamTest : public BridgeFixture {
protected:
    std::unique_ptr<engine::EventSubscription> listen()
    {
        return engine::EventChannel(messenger, protocol::kScanProgressChannel)
            .listen(engine::Value(),
                    engine::EventCallbacks{[this](const engine::Value& v) { events.push_back(v); }, {}, {}});
    }
    // Shared by the listeners of a test, so it is cleared before a second one is checked.
    std::vector<engine::Value> events;
};

TEST_F(ProgressStreamTest, LatestIsKeptWithoutListenerAndReplayedToTheNext)
{
    auto& b = start();
    auto first = listen();
    // Lets the subscription reach the stream before the first send.
    bntest::drainEvents();
    EXPECT_TRUE(events.empty());  // nothing before the first scan

    b.progress().send(progressMap("s1", 1, {"/a"}));
    b.progress().send(progressMap("s1", 2, {"/b", "/a"}));
    ASSERT_TRUE(bntest::spinUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events[1], progressMap("s1", 2, {"/b", "/a"}));

    first->cancel();
    bntest::drainEvents();
    b.progress().send(progressMap("s2", 7, {"/z"}));  // nobody listens
    bntest::drainEvents();
    EXPECT_EQ(events.size(), 2u);
    ASSERT_TRUE(b.progress().latest());

    events.clear();
    auto second = listen();
    ASSERT_TRUE(bntest::spinUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events[0], progressMap("s2", 7, {"/z"}));
    bntest::drainEvents();
    // The replay is the latest event alone, not the earlier ones of s1.
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(ProgressStreamTest, SendFromTheWorkerArrivesInOrder)
{
    auto& b = start();
    auto sub = listen();
    bntest::drainEvents();
    std::thread worker([&] {
        for (int i = 1; i <= 50; ++i)
            b.progress().send(progressMap("s", i, {}));
    });
    // The main thread runs no event loop while it waits here, so a send() that waited for delivery
    // would never let the worker finish.
    worker.join();
    ASSERT_TRUE(bntest::spinUntil([&] { return events.size() == 50; }));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(*events[i].find("checked"), engine::Value::integer(i + 1));
}

}  // namespace
