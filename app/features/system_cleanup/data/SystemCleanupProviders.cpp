// The default of the system cleanup gateway provider (SystemCleanupServices.h).
#include "app/features/system_cleanup/application/SystemCleanupServices.h"
#include "app/features/system_cleanup/data/PlatformSystemCleanupGateway.h"
#include "app/services/HostChannels.h"

namespace bn {

const Provider<std::shared_ptr<SystemCleanupGateway>> systemCleanupGatewayProvider{
    "systemCleanupGateway", [](Ref& ref) {
        return std::shared_ptr<SystemCleanupGateway>(
            std::make_shared<PlatformSystemCleanupGateway>(ref.watch(binaryMessengerProvider)));
    }};

}  // namespace bn
