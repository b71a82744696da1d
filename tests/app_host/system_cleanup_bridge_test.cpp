// The app's system cleanup gateway served by the real host bridge.
#include <gtest/gtest.h>

#include "app/features/system_cleanup/data/PlatformSystemCleanupGateway.h"
#include "tests/host/bridge_fixture.h"

namespace {

using namespace bridgetest;

// Sends requests through the gateway to the running host and compares its yes or no answer with
// what the recording opener was asked to open.
class SystemCleanupBridgeTest : public BridgeFixture {
protected:
    bool open(const std::string& tool)
    {
        const bn::Future<bool> opened = bn::PlatformSystemCleanupGateway(messenger).open(tool);
        EXPECT_TRUE(bntest::spinUntil([&] { return opened.isReady(); }));
        const bn::Result<bool>& result = *opened.result();
        EXPECT_TRUE(result) << tool << ": " << result.error().message.toStdString();
        // An error is recorded as a test failure and also reads as false, so an expected false
        // passes only when the host really answered false.
        return result && *result;
    }
};

TEST_F(SystemCleanupBridgeTest, OpensWhatTheHostCanAndAnswersFalseOtherwise)
{
    // Set before start(), so the host runs with this lookup from the beginning.
    options().findProgram = [](const std::string&) { return std::string(); };  // no storage tool installed
    start();
    EXPECT_TRUE(open("trash"));
    ASSERT_EQ(opener->requests.size(), 1u);
    EXPECT_EQ(opener->requests[0].target.location, "trash:///");

    EXPECT_FALSE(open("storage"));
    EXPECT_FALSE(open("messages"));
    // Still one request: neither refused tool reached the opener.
    EXPECT_EQ(opener->requests.size(), 1u);

    opener->answer = false;  // the file manager refused
    EXPECT_FALSE(open("trash"));
}

}  // namespace
