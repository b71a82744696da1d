#pragma once
// Providers of the build-cache scanner and the desktop gateway.
//
//   auto gateway = container.read(desktopGatewayProvider);            // shared_ptr<DesktopGateway>
//   auto permanent = container.read(permanentDesktopGatewayProvider); // the same object by default
//   auto scanner = container.read(folderScannerProvider);             // shared_ptr<const FolderScanner>
//
// Tests override desktopGatewayProvider (and permanentDesktopGatewayProvider
// when their fake does not also implement PermanentDesktopGateway).
#include <memory>

#include "app/core/state/ProviderContainer.h"
#include "app/features/desktop/data/FolderScanner.h"
#include "app/features/desktop/domain/DesktopGateway.h"

namespace bn {

extern const Provider<std::shared_ptr<const FolderScanner>> folderScannerProvider;
// A HostDesktopGateway over binaryMessengerProvider's messenger.
extern const Provider<std::shared_ptr<DesktopGateway>> desktopGatewayProvider;
// desktopGatewayProvider's object when it implements permanent deletion, else null.
extern const Provider<std::shared_ptr<PermanentDesktopGateway>> permanentDesktopGatewayProvider;

}  // namespace bn
