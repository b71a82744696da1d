#pragma once
// The service behind the contacts controller, as a provider that tests
// replace. The data layer defines the default (ContactsProviders.cpp): the
// host's contacts channel over binaryMessengerProvider's messenger.
//
//   ProviderContainer container({contactsGatewayProvider.overrideWithValue(fakeGateway)});
#include <functional>
#include <memory>

#include "app/core/state/ProviderContainer.h"
#include "app/features/contacts/domain/ContactsGateway.h"

namespace bn {

extern const Provider<std::shared_ptr<ContactsGateway>> contactsGatewayProvider;
// Opens the system's settings for the app ("Open settings" when contacts are
// denied); the media host serves it. Tests record the calls.
extern const Provider<std::function<void()>> openAppSettingsProvider;

}  // namespace bn
