/*
 * Asks the host whether scan progress is available and subscribes to its progress events, both
 * over the one shared messenger, with the caller's callbacks handed on to the event channel.
 */
#include "app/features/file_library/data/HostScanProgressSource.h"

#include "app/services/HostChannels.h"
#include "engine/EventChannel.h"
#include "protocol/Channels.h"
#include "protocol/DesktopMethods.h"

namespace bn {

Future<engine::Value> HostScanProgressSource::available()
{
    return invokeHostMethod(messenger_, protocol::kDesktopChannel, protocol::desktop_method::libraryProgressAvailable);
}

std::unique_ptr<engine::EventSubscription> HostScanProgressSource::listen(engine::EventCallbacks callbacks)
{
    return engine::EventChannel(messenger_, protocol::kScanProgressChannel).listen({}, std::move(callbacks));
}

}  // namespace bn
