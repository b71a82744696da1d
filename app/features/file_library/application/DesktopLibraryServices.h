#pragma once
// The services behind the desktop library controller, as providers that tests
// replace. The data layer defines the gateway's default (LibraryProviders.cpp).
//
//   ProviderContainer container({desktopLibraryGatewayProvider.overrideWithValue(fake),
//                                permanentDesktopLibraryGatewayProvider.overrideWithValue(fake)});
#include <QDateTime>
#include <functional>
#include <memory>

#include "app/core/state/ProviderContainer.h"
#include "app/features/file_library/domain/DesktopLibraryGateway.h"

namespace bn {

// The gateway to the host, for the whole run.
extern const Provider<std::shared_ptr<DesktopLibraryGateway>> desktopLibraryGatewayProvider;
// desktopLibraryGatewayProvider's object when it deletes permanently, else null.
extern const Provider<std::shared_ptr<PermanentDesktopLibraryGateway>> permanentDesktopLibraryGatewayProvider;
// The current time (tests pin it), in UTC like the entries' times: the
// "now" of the reviews' age filters.
extern const Provider<std::function<QDateTime()>> desktopLibraryClockProvider;

}  // namespace bn
