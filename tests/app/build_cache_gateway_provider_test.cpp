// The desktop gateway providers hand out one object for both interfaces.
#include <gtest/gtest.h>

#include "app/features/build_caches/application/BuildCacheServices.h"
#include "app/features/build_caches/data/DesktopProviders.h"
#include "app/services/HostChannels.h"

namespace {

TEST(BuildCacheGatewayProviders, OneGatewayServesBothInterfaces)
{
    // A messenger is the one thing the providers need from outside; no host answers on it.
    bn::ProviderContainer container({bn::binaryMessengerProvider.overrideWithValue(engine::createMessenger())});
    auto gateway = container.read(bn::buildCacheGatewayProvider);
    auto permanent = container.read(bn::permanentBuildCacheGatewayProvider);
    ASSERT_TRUE(gateway);
    ASSERT_TRUE(permanent);
    // Pointers to two bases of one object can hold different addresses. Casting to void* yields
    // the start of the whole object, which makes them comparable.
    EXPECT_EQ(dynamic_cast<void*>(gateway.get()), dynamic_cast<void*>(permanent.get()));
    EXPECT_TRUE(container.read(bn::folderScannerProvider));
}

}  // namespace
