// The system cleanup gateway against a fake host on a real messenger: the
// request it sends and how each kind of answer reaches the caller.
#include <gtest/gtest.h>

#include <optional>

#include "app/features/system_cleanup/application/SystemCleanupServices.h"
#include "app/features/system_cleanup/data/PlatformSystemCleanupGateway.h"
#include "app/services/HostChannels.h"
#include "engine/MethodChannel.h"
#include "tests/support/TestSupport.h"

namespace {

using bn::ErrorKind;
using engine::Value;

// Checks how the gateway turns a host's answer to an open request into a result that is either
// true, false or an error. Each table row sets up a fresh messenger with a handler that records
// the call and gives one kind of reply, and await turns the event loop until the gateway's future
// is ready. The last test leaves out first the handler and then the messenger itself, and expects
// a different error kind for each.
bn::Result<bool> await(const bn::Future<bool>& future)
{
    EXPECT_TRUE(bntest::spinUntil([&] { return future.isReady(); }));
    return *future.result();
}

TEST(SystemCleanupGateway, AnswersOfTheHost)
{
    enum class Reply { Success, Error, NotImplemented };
    struct Case {
        const char* name;
        Reply reply;
        Value value;
        std::optional<bool> opened;  // nullopt: an error of `kind`
        ErrorKind kind = ErrorKind::Host;
    };
    // A null reply counts as not opened, but a value of another type is an error and is not
    // converted: "yes" does not become true.
    const std::vector<Case> cases = {
        {"opened", Reply::Success, Value(true), true},
        {"not opened", Reply::Success, Value(false), false},
        {"null reply", Reply::Success, Value(), false},
        {"not a boolean", Reply::Success, Value("yes"), std::nullopt, ErrorKind::Type},
        {"host error", Reply::Error, Value(), std::nullopt, ErrorKind::Host},
        {"not implemented", Reply::NotImplemented, Value(), std::nullopt, ErrorKind::NotImplemented},
    };
    for (const Case& c : cases) {
        auto messenger = engine::createMessenger();
        std::vector<engine::MethodCall> calls;
        // The handler captures the case and the call list by reference; both live until the end of
        // the loop pass, and the future is awaited within it.
        engine::MethodChannel(messenger, "app.brightnook/system")
            .setMethodCallHandler([&](const engine::MethodCall& call, engine::MethodReply reply) {
                calls.push_back(call);
                switch (c.reply) {
                case Reply::Success:
                    return reply.success(c.value);
                case Reply::Error:
                    return reply.error("unavailable", "The tool is unavailable.");
                case Reply::NotImplemented:
                    return reply.notImplemented();
                }
            });
        bn::PlatformSystemCleanupGateway gateway(messenger);
        const auto opened = await(gateway.open("trash"));
        ASSERT_EQ(calls.size(), 1u) << c.name;
        EXPECT_EQ(calls[0].method, "open") << c.name;
        // Compares the whole argument map, so an extra entry would fail as well as a wrong tool.
        EXPECT_EQ(calls[0].arguments, Value(engine::Map{{"tool", "trash"}})) << c.name;
        if (c.opened) {
            // This asks whether the call succeeded, and the next line asks what it returned; a
            // result holding false is still a success.
            ASSERT_TRUE(opened) << c.name << ": " << opened.error().message.toStdString();
            EXPECT_EQ(*opened, *c.opened) << c.name;
            continue;
        }
        ASSERT_FALSE(opened) << c.name;
        EXPECT_EQ(opened.error().kind, c.kind) << c.name;
        if (c.reply == Reply::Error) {
            EXPECT_EQ(opened.error().message, QStringLiteral("The tool is unavailable.")) << c.name;
        }
    }
}

// A host that serves no system channel, and no host at all, fail the call
// rather than answer false: the caller decides what to tell the user.
TEST(SystemCleanupGateway, MissingChannelOrHostFails)
{
    // The messenger exists but nobody handles the channel, which yields the same kind as a host
    // that answers notImplemented.
    bn::PlatformSystemCleanupGateway withoutChannel(engine::createMessenger());
    const auto unserved = await(withoutChannel.open("storage"));
    ASSERT_FALSE(unserved);
    EXPECT_EQ(unserved.error().kind, ErrorKind::NotImplemented);

    // The provider still hands out a gateway without a messenger, and the failure comes from open.
    // Its kind is Io, so a caller can tell an absent host from one that lacks the channel.
    bn::ProviderContainer container;  // no messenger
    const auto unconnected = await(container.read(bn::systemCleanupGatewayProvider)->open("storage"));
    ASSERT_FALSE(unconnected);
    EXPECT_EQ(unconnected.error().kind, ErrorKind::Io);
}

}  // namespace
