#pragma once
// The library scan's progress from the host: "libraryProgressAvailable" on the
// desktop channel, and the event channel "app.brightnook/scan_progress".
#include <memory>

#include "app/features/file_library/application/ScanProgressSource.h"
#include "engine/BinaryMessenger.h"

namespace bn {

class HostScanProgressSource : public ScanProgressSource {
public:
    explicit HostScanProgressSource(std::shared_ptr<engine::BinaryMessenger> messenger)
        : messenger_(std::move(messenger))
    {}

    Future<engine::Value> available() override;
    std::unique_ptr<engine::EventSubscription> listen(engine::EventCallbacks callbacks) override;

private:
    std::shared_ptr<engine::BinaryMessenger> messenger_;
};

}  // namespace bn
