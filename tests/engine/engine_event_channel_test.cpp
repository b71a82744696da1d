// Event channels over one shared messenger: listen, events, error events, end
// of stream, cancel, replacement by a new listener, refused listens.
#include <gtest/gtest.h>

#include <optional>

#include "engine/EventChannel.h"
#include "tests/support/TestSupport.h"

using namespace engine;

namespace {

// A stream handler that records calls and keeps the sink for the test to use.
class RecordingStream : public StreamHandler {
public:
    // An empty optional accepts the listen, a MethodError refuses it. The sink is stored in both
    // cases, so a test can still call the sink of a refused stream and check that nothing arrives.
    std::optional<MethodError> onListen(const Value& arguments, std::shared_ptr<EventSink> events) override
    {
        listens.push_back(arguments);
        sink = std::move(events);
        // This event goes out before the listen has been answered. The first test expects it ahead
        // of the events sent after onListen returned, so early events must be kept in order and
        // not lost.
        if (emitOnListen)
            sink->success(Value("first"));
        return refuse;
    }
    std::optional<MethodError> onCancel(const Value& arguments) override
    {
        cancels.push_back(arguments);
        return std::nullopt;
    }

    std::vector<Value> listens;
    std::vector<Value> cancels;
    // Each listen overwrites this field, so a test that needs the sink of an earlier stream must
    // copy it first. Holding it here also keeps the sink callable after a cancel or after the
    // handler is cleared.
    std::shared_ptr<EventSink> sink;
    std::optional<MethodError> refuse;
    bool emitOnListen = false;
};

struct Received {
    std::vector<Value> events;
    std::vector<MethodError> errors;
    int done = 0;

    // The callbacks capture this, so a Received must outlive the subscription that uses it. The
    // tests declare it before the subscription, which is therefore destroyed first.
    EventCallbacks callbacks()
    {
        return {[this](const Value& v) { events.push_back(v); }, [this](const MethodError& e) { errors.push_back(e); },
                [this] { ++done; }};
    }
};

struct EngineEventChannel : ::testing::Test {
    std::shared_ptr<BinaryMessenger> messenger = createMessenger();
    std::shared_ptr<RecordingStream> stream = std::make_shared<RecordingStream>();
    // Both ends share the messenger and the channel name; that pair is what connects them. Only
    // host gets a stream handler, app just listens.
    EventChannel host{messenger, "brightnook/progress"};
    EventChannel app{messenger, "brightnook/progress"};

    void SetUp() override { host.setStreamHandler(stream); }
};

}  // namespace

TEST_F(EngineEventChannel, DeliversEventsErrorsAndEndOfStreamInOrder)
{
    stream->emitOnListen = true;
    Received got;
    auto subscription = app.listen(Value(Map{{"root", "/home"}}), got.callbacks());
    // listen() only queues a message, so onListen runs once the event loop turns. Using the sink
    // before this wait would dereference null.
    ASSERT_TRUE(bntest::spinUntil([&] { return stream->sink != nullptr; }));
    EXPECT_EQ(stream->listens, std::vector<Value>{Value(Map{{"root", "/home"}})});

    stream->sink->success(Value(1));
    stream->sink->error("unavailable", "Disk gone", Value(2));
    stream->sink->success(Value(3));  // an error event does not end the stream
    stream->sink->endOfStream();
    stream->sink->success(Value(4));  // after the end: dropped
    ASSERT_TRUE(bntest::spinUntil([&] { return got.done == 1; }));
    // Seeing done does not prove that nothing follows it. Draining the queue gives the dropped
    // event 4 a chance to show up before the exact lists are compared.
    bntest::drainEvents();

    EXPECT_EQ(got.events, (std::vector<Value>{Value("first"), Value(1), Value(3)}));
    ASSERT_EQ(got.errors.size(), 1u);
    EXPECT_EQ(got.errors[0].code, "unavailable");
    EXPECT_EQ(got.errors[0].details, Value(2));
    EXPECT_EQ(got.done, 1);

    subscription.reset();  // the stream already ended: no cancel is sent
    bntest::drainEvents();
    EXPECT_TRUE(stream->cancels.empty());
}

TEST_F(EngineEventChannel, CancelStopsTheStreamAndLaterSinkCallsAreDropped)
{
    Received got;
    auto subscription = app.listen(Value("args"), got.callbacks());
    ASSERT_TRUE(bntest::spinUntil([&] { return stream->sink != nullptr; }));
    stream->sink->success(Value(1));
    // Waiting for event 1 here leaves only event 2 undelivered at the cancel, so the expected list
    // is exactly one value.
    ASSERT_TRUE(bntest::spinUntil([&] { return got.events.size() == 1; }));

    stream->sink->success(Value(2));  // in flight while the listener cancels
    subscription.reset();             // the destructor cancels
    ASSERT_TRUE(bntest::spinUntil([&] { return stream->cancels.size() == 1; }));
    // The cancel carries the same arguments as the listen it ends, so a handler can tell which
    // stream to stop.
    EXPECT_EQ(stream->cancels[0], Value("args"));
    stream->sink->success(Value(3));
    stream->sink->endOfStream();
    bntest::drainEvents();
    EXPECT_EQ(got.events, std::vector<Value>{Value(1)});
    EXPECT_EQ(got.done, 0);
}

TEST_F(EngineEventChannel, NewListenReplacesThePreviousListener)
{
    Received first;
    Received second;
    auto a = app.listen(Value(1), first.callbacks());
    ASSERT_TRUE(bntest::spinUntil([&] { return stream->listens.size() == 1; }));
    // The second listen replaces stream->sink, so the old one is copied now to be called later.
    auto firstSink = stream->sink;
    auto b = app.listen(Value(2), second.callbacks());
    ASSERT_TRUE(bntest::spinUntil([&] { return stream->listens.size() == 2; }));
    // The streaming side cancelled the first stream before the second listen.
    EXPECT_EQ(stream->cancels.size(), 1u);
    firstSink->success(Value("old"));
    stream->sink->success(Value("new"));

    // Dropping the replaced subscription must not cancel the new stream.
    a.reset();
    ASSERT_TRUE(bntest::spinUntil([&] { return second.events.size() == 1; }));
    bntest::drainEvents();
    EXPECT_EQ(second.events, std::vector<Value>{Value("new")});
    EXPECT_TRUE(first.events.empty());
    // Still the one cancel caused by the replacement; a.reset() added none.
    EXPECT_EQ(stream->cancels.size(), 1u);
}

TEST_F(EngineEventChannel, RefusedOrUnhandledListenReachesOnError)
{
    // This has to be set before listen(), because onListen returns it as its answer.
    stream->refuse = MethodError{"access", "The system denied access.", {}};
    Received refused;
    auto a = app.listen({}, refused.callbacks());
    ASSERT_TRUE(bntest::spinUntil([&] { return !refused.errors.empty(); }));
    EXPECT_EQ(refused.errors[0].code, "access");
    stream->sink->success(Value(1));  // the refused stream's sink is inactive
    a.reset();
    bntest::drainEvents();
    EXPECT_TRUE(refused.events.empty());
    EXPECT_TRUE(stream->cancels.empty());

    Received unhandled;
    // The channel is a temporary, destroyed at the end of this statement, while the answer arrives
    // later. The subscription must work without the EventChannel that created it.
    auto b = EventChannel(messenger, "nobody").listen({}, unhandled.callbacks());
    ASSERT_TRUE(bntest::spinUntil([&] { return !unhandled.errors.empty(); }));
    EXPECT_EQ(unhandled.errors[0].code, "notImplemented");
}

TEST_F(EngineEventChannel, ClearingTheStreamHandlerDeactivatesTheSink)
{
    Received got;
    auto subscription = app.listen({}, got.callbacks());
    ASSERT_TRUE(bntest::spinUntil([&] { return stream->sink != nullptr; }));
    // The fixture still owns the stream, so the handler object and its sink outlive their removal
    // from the channel and the late success() below is a valid call.
    host.setStreamHandler(nullptr);
    bntest::drainEvents();
    stream->sink->success(Value(1));
    bntest::drainEvents();
    EXPECT_TRUE(got.events.empty());
}
