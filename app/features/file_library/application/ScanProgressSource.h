#pragma once
// Where the progress of the desktop library scan comes from: whether the host
// sends progress at all, and the stream of its events.
#include <memory>

#include "app/core/state/Future.h"
#include "app/core/state/ProviderContainer.h"
#include "engine/EventChannel.h"
#include "engine/Value.h"

namespace bn {

class ScanProgressSource {
public:
    virtual ~ScanProgressSource() = default;
    // The host's answer to "is there progress?" (the boolean true when it
    // sends progress events), later, on the main thread.
    virtual Future<engine::Value> available() = 0;
    // Opens the event stream; cancelling or destroying the subscription closes it.
    virtual std::unique_ptr<engine::EventSubscription> listen(engine::EventCallbacks callbacks) = 0;
};

// The host's progress over binaryMessengerProvider's messenger (tests may override it).
extern const Provider<std::shared_ptr<ScanProgressSource>> scanProgressSourceProvider;

}  // namespace bn
