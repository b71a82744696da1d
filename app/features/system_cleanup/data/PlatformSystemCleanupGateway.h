#pragma once
// The system cleanup gateway over the host's channel "app.brightnook/system".
#include <memory>

#include "app/features/system_cleanup/domain/SystemCleanupGateway.h"
#include "engine/BinaryMessenger.h"

namespace bn {

class PlatformSystemCleanupGateway final : public SystemCleanupGateway {
public:
    explicit PlatformSystemCleanupGateway(std::shared_ptr<engine::BinaryMessenger> messenger);

    // Sends "open" {tool}; a null reply counts as not opened, a reply other
    // than a boolean or null is a Type error.
    Future<bool> open(const std::string& tool) override;

private:
    std::shared_ptr<engine::BinaryMessenger> messenger_;
};

}  // namespace bn
