#pragma once
// The system cleanup gateway as a provider that tests replace. The data
// layer defines the default (SystemCleanupProviders.cpp): the host's system
// channel over binaryMessengerProvider's messenger.
//
//   ProviderContainer container({systemCleanupGatewayProvider.overrideWithValue(fakeGateway)});
#include <memory>

#include "app/core/state/ProviderContainer.h"
#include "app/features/system_cleanup/domain/SystemCleanupGateway.h"

namespace bn {

extern const Provider<std::shared_ptr<SystemCleanupGateway>> systemCleanupGatewayProvider;

}  // namespace bn
