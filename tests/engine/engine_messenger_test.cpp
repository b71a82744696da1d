// The in-process messenger and method channels: queued delivery on the main
// thread, one reply per message, not-implemented answers, late replies.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <optional>
#include <thread>

#include "engine/BinaryMessenger.h"
#include "engine/MethodChannel.h"
#include "tests/support/TestSupport.h"

using namespace engine;

TEST(EngineMessenger, DeliversLaterOnTheMainThreadNeverInsideSendOrHandler)
{
    auto messenger = createMessenger();
    bool inSend = false;
    bool inHandler = false;
    bool handlerRanInsideSend = false;
    bool replyRanInsideHandler = false;
    bool handlerOnMainThread = false;
    std::optional<Bytes> received;
    std::optional<Bytes> reply;

    // inHandler is cleared only after r->send() has returned. If the messenger called the reply
    // callback directly from send(), the callback would see the flag still set and the test would
    // fail.
    messenger->setMessageHandler("ch", [&](const Bytes& message, ReplyPtr r) {
        inHandler = true;
        handlerRanInsideSend = inSend;
        handlerOnMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        received = message;
        r->send(Bytes{42});
        inHandler = false;
    });
    // The flag stays set for the whole send() call, so a handler run synchronously would copy true
    // into handlerRanInsideSend.
    inSend = true;
    messenger->send("ch", Bytes{1, 2}, [&](const Bytes& r) {
        replyRanInsideHandler = inHandler;
        reply = r;
    });
    inSend = false;
    // The event loop has not turned since send(), so nothing may have reached the handler yet.
    EXPECT_FALSE(received);

    ASSERT_TRUE(bntest::spinUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(*received, (Bytes{1, 2}));
    EXPECT_EQ(*reply, Bytes{42});
    EXPECT_FALSE(handlerRanInsideSend);
    EXPECT_FALSE(replyRanInsideHandler);
    EXPECT_TRUE(handlerOnMainThread);
}

TEST(EngineMessenger, KeepsMessageOrder)
{
    auto messenger = createMessenger();
    std::vector<int> seen;
    // Each message is a single byte holding its index, so the collected numbers show the order
    // directly. An empty message would make at(0) throw.
    messenger->setMessageHandler("ch", [&](const Bytes& m, ReplyPtr) { seen.push_back(m.at(0)); });
    for (int i = 0; i < 5; ++i)
        messenger->send("ch", Bytes{static_cast<std::uint8_t>(i)}, {});
    ASSERT_TRUE(bntest::spinUntil([&] { return seen.size() == 5; }));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(EngineMessenger, ReplyFromAWorkerThreadArrivesOnTheMainThreadOnce)
{
    auto messenger = createMessenger();
    std::thread worker;
    messenger->setMessageHandler("ch", [&](const Bytes&, ReplyPtr r) {
        // The lambda copies r, which keeps the reply handle alive after the handler has returned.
        // Capturing it by reference would leave the worker with a dangling parameter.
        worker = std::thread([r] {
            r->send(Bytes{1});
            r->send(Bytes{2});  // ignored: the first reply wins
        });
    });
    std::vector<Bytes> replies;
    bool onMainThread = false;
    messenger->send("ch", {}, [&](const Bytes& r) {
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        replies.push_back(r);
    });
    ASSERT_TRUE(bntest::spinUntil([&] { return !replies.empty(); }));
    // The first reply can arrive while the worker is still in its second send(). Joining before
    // the drain makes sure that second call has been made, so a wrongly queued reply would be
    // seen. Destroying a thread that is still joinable would also end the program.
    worker.join();
    bntest::drainEvents();
    EXPECT_EQ(replies, std::vector<Bytes>{Bytes{1}});
    EXPECT_TRUE(onMainThread);
}

TEST(EngineMessenger, ATakingCallbackGetsTheRepliedBufferItself)
{
    auto messenger = createMessenger();
    const std::uint8_t* sent = nullptr;
    messenger->setMessageHandler("big", [&](const Bytes& message, ReplyPtr r) {
        // Builds 1 << 20 = 1048576 bytes, each a copy of the message's first byte, so the receiver
        // can check both the size and the content (5 here).
        Bytes reply(1 << 20, message.at(0));
        // The address is noted before the move. Moving hands over the buffer, so the address stays
        // the same down to the final callback unless something on the way copies the bytes.
        sent = reply.data();
        r->send(std::move(reply));
    });
    // The reply handle is destroyed without being used, and the taking callback must then still
    // run, with an empty buffer.
    messenger->setMessageHandler("drops", [](const Bytes&, ReplyPtr) {});
    std::optional<Bytes> big, dropped;
    // Sent from another thread, as the app does with a document it encoded there.
    std::thread sender([&] {
        messenger->sendTakingReply("big", Bytes{5}, [&](Bytes reply) { big = std::move(reply); });
        messenger->sendTakingReply("drops", Bytes{5}, [&](Bytes reply) { dropped = std::move(reply); });
    });
    // The lambda uses the locals of this test by reference. After the join both messages have been
    // sent, and the wait below only has to run the event loop for the replies.
    sender.join();
    ASSERT_TRUE(bntest::spinUntil([&] { return big && dropped; }));
    EXPECT_EQ(big->size(), std::size_t(1 << 20));
    EXPECT_EQ(big->front(), 5);
    EXPECT_EQ(big->data(), sent) << "handed over, not copied";
    EXPECT_TRUE(dropped->empty());
}

TEST(EngineMessenger, UnansweredMessagesGetAnEmptyReply)
{
    auto messenger = createMessenger();
    ReplyPtr kept;
    messenger->setMessageHandler("drops", [](const Bytes&, ReplyPtr) {});
    messenger->setMessageHandler("keeps", [&](const Bytes&, ReplyPtr r) { kept = r; });
    messenger->setMessageHandler("cleared", [](const Bytes&, ReplyPtr r) { r->send(Bytes{1}); });
    // An empty function removes the handler set on the line before. Were the old one still in
    // place, the reply would hold the byte 1 and fail the check for an empty reply.
    messenger->setMessageHandler("cleared", {});

    std::vector<std::pair<std::string, Bytes>> replies;
    // The loop variable is captured by value because the callbacks run after the loop has ended;
    // everything else they use outlives them and is captured by reference.
    for (const char* channel : {"drops", "nobody", "cleared", "keeps"})
        messenger->send(channel, Bytes{9}, [&, channel](const Bytes& r) { replies.emplace_back(channel, r); });
    // Three of the four channels answer by themselves. The fourth, "keeps", holds on to its reply,
    // so the count must stop at 3 until the test sends it.
    ASSERT_TRUE(bntest::spinUntil([&] { return replies.size() == 3 && kept; }));
    for (const auto& [channel, reply] : replies)
        EXPECT_TRUE(reply.empty()) << channel;

    // A reply kept past its handler's return still reaches the sender, once.
    kept->send(Bytes{7});
    // Releasing an unused handle produces an empty reply, as "drops" shows. This one was used
    // already, so its release must add nothing, and the count stays at 4 after the drain.
    kept.reset();
    ASSERT_TRUE(bntest::spinUntil([&] { return replies.size() == 4; }));
    EXPECT_EQ(replies.back(), (std::pair<std::string, Bytes>{"keeps", Bytes{7}}));
    bntest::drainEvents();
    EXPECT_EQ(replies.size(), 4u);
}

TEST(EngineMessenger, ReplyAfterTheMessengerIsGoneIsDropped)
{
    auto messenger = createMessenger();
    ReplyPtr kept;
    bool called = false;
    messenger->setMessageHandler("ch", [&](const Bytes&, ReplyPtr r) { kept = r; });
    messenger->send("ch", {}, [&](const Bytes&) { called = true; });
    ASSERT_TRUE(bntest::spinUntil([&] { return kept != nullptr; }));
    // The reply handle is now the only thing left of the exchange. It must not rely on the
    // messenger still being there, neither when sending nor when released unused.
    messenger.reset();
    kept->send(Bytes{1});
    kept.reset();
    bntest::drainEvents();
    EXPECT_FALSE(called);

    // A message still queued when the messenger goes is dropped as well.
    auto other = createMessenger();
    bool handled = false;
    other->setMessageHandler("ch", [&](const Bytes&, ReplyPtr) { handled = true; });
    other->send("ch", {}, [&](const Bytes&) { called = true; });
    // The event loop does not turn between send() and this reset, so the message is certain to be
    // still in the queue.
    other.reset();
    bntest::drainEvents();
    EXPECT_FALSE(handled);
    EXPECT_FALSE(called);
}

TEST(EngineMethodChannel, InvokesAndReportsEachKindOfResult)
{
    auto messenger = createMessenger();
    MethodChannel host(messenger, "brightnook/test");
    MethodChannel app(messenger, "brightnook/test");
    std::optional<MethodReply> deferred;
    // Each method name picks one way of ending a call. The handler that throws sends no reply
    // itself; the channel turns the exception into an error with the code "exception".
    host.setMethodCallHandler([&](const MethodCall& call, MethodReply reply) {
        if (call.method == "echo")
            reply.success(call.arguments);
        else if (call.method == "fail")
            reply.error("access", "The system denied access.", Value(Map{{"path", "/x"}}));
        else if (call.method == "twice") {
            reply.success(Value(1));
            reply.success(Value(2));
        } else if (call.method == "throws")
            throw std::runtime_error("boom");
        else if (call.method == "later")
            deferred = reply;
        else
            reply.notImplemented();
    });

    // The results are kept as a list for each method, so a second answer would show as a list of
    // two instead of silently overwriting the first.
    std::map<std::string, std::vector<MethodResult>> results;
    for (const char* method : {"echo", "fail", "twice", "throws", "later", "missing"}) {
        app.invokeMethod(method, Value(List{"a", 1}),
                         [&, method](const MethodResult& r) { results[method].push_back(r); });
    }
    // Six calls are made but "later" only stores its reply, so 5 results are the most that can
    // arrive before deferred is used.
    ASSERT_TRUE(bntest::spinUntil([&] { return results.size() == 5 && deferred; }));
    deferred->success(Value("done"));
    deferred.reset();
    ASSERT_TRUE(bntest::spinUntil([&] { return results.size() == 6; }));
    bntest::drainEvents();

    ASSERT_TRUE(results["echo"].at(0).isSuccess());
    EXPECT_EQ(results["echo"][0].value(), Value(List{"a", 1}));
    ASSERT_TRUE(results["fail"].at(0).isError());
    EXPECT_EQ(results["fail"][0].error().code, "access");
    EXPECT_EQ(results["fail"][0].error().details, Value(Map{{"path", "/x"}}));
    ASSERT_EQ(results["twice"].size(), 1u);
    EXPECT_EQ(results["twice"][0].value(), Value(1));
    ASSERT_TRUE(results["throws"].at(0).isError());
    EXPECT_EQ(results["throws"][0].error().code, "exception");
    EXPECT_EQ(results["later"].at(0).value(), Value("done"));
    EXPECT_TRUE(results["missing"].at(0).isNotImplemented());
    // This covers "twice" too: success(Value(2)) came second and was ignored.
    for (const auto& [method, list] : results)
        EXPECT_EQ(list.size(), 1u) << method;
}

TEST(EngineMethodChannel, MissingHandlerAndUndecodableCalls)
{
    auto messenger = createMessenger();
    MethodChannel channel(messenger, "nobody");
    std::optional<MethodResult> result;
    channel.invokeMethod("anything", {}, [&](const MethodResult& r) { result = r; });
    ASSERT_TRUE(bntest::spinUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->isNotImplemented());

    bool handlerCalled = false;
    MethodChannel host(messenger, "host");
    host.setMethodCallHandler([&](const MethodCall&, MethodReply r) {
        handlerCalled = true;
        r.success();
    });
    std::optional<Bytes> raw;
    // The bytes go straight to the messenger, past the encoding done by invokeMethod, so the host
    // receives something that is not a valid call. It has to answer by itself without running the
    // handler.
    messenger->send("host", Bytes{0xff, 0x00}, [&](const Bytes& r) { raw = r; });
    ASSERT_TRUE(bntest::spinUntil([&] { return raw.has_value(); }));
    EXPECT_FALSE(handlerCalled);
    // The sender got raw bytes, so the envelope is unpacked by hand here; invokeMethod does that
    // for its callers.
    MethodResult decoded = decodeEnvelope(*raw);
    ASSERT_TRUE(decoded.isError());
    EXPECT_EQ(decoded.error().code, "decode");

    // A malformed reply reaches the caller as a "decode" error.
    messenger->setMessageHandler("garbled", [](const Bytes&, ReplyPtr r) { r->send(Bytes{0, 7}); });
    // This is the opposite direction: the call is fine and the reply is broken. The temporary
    // channel is gone before the reply comes, yet the callback must still be run.
    std::optional<MethodResult> garbled;
    MethodChannel(messenger, "garbled").invokeMethod("x", {}, [&](const MethodResult& r) { garbled = r; });
    ASSERT_TRUE(bntest::spinUntil([&] { return garbled.has_value(); }));
    ASSERT_TRUE(garbled->isError());
    EXPECT_EQ(garbled->error().code, "decode");
}
