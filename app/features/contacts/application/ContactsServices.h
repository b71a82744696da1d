#pragma once
// The service behind the contacts controller, as a provider that tests
// replace. The data layer defines the default (ContactsProviders.cpp): the
// host's contacts channel over binaryMessengerProvider's messenger.
//
//   ProviderContainer container({contactsGatewayProvider.overrideWithValue(fakeGateway)});
#include <memory>

#include "app/core/state/ProviderContainer.h"
#include "app/features/contacts/domain/ContactsGateway.h"

namespace bn {

extern const Provider<std::shared_ptr<ContactsGateway>> contactsGatewayProvider;

}  // namespace bn
