/*
 * Connects scan progress to the host through one messenger: a method call asks whether progress is
 * available, and an event channel delivers it to the listener's callbacks.
 */
#include "app/features/desktop/data/HostScanProgressSource.h"

#include "app/features/desktop/data/MacDesktopGateway.h"
#include "app/services/HostChannels.h"

namespace bn {

Future<engine::Value> HostScanProgressSource::available()
{
    return invokeHostMethod(messenger_, kDesktopChannel, "libraryProgressAvailable");
}

std::unique_ptr<engine::EventSubscription> HostScanProgressSource::listen(engine::EventCallbacks callbacks)
{
    return engine::EventChannel(messenger_, kScanProgressChannel).listen({}, std::move(callbacks));
}

}  // namespace bn
