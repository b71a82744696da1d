#include "app/features/desktop/data/DesktopProviders.h"

#include "app/features/desktop/data/HostDesktopGateway.h"
#include "app/services/HostChannels.h"

namespace bn {

const Provider<std::shared_ptr<const FolderScanner>> folderScannerProvider{
    "folderScanner", [](Ref&) { return std::shared_ptr<const FolderScanner>(std::make_shared<FolderScanner>()); }};

const Provider<std::shared_ptr<DesktopGateway>> desktopGatewayProvider{
    "desktopGateway", [](Ref& ref) {
        return std::shared_ptr<DesktopGateway>(std::make_shared<HostDesktopGateway>(
            ref.watch(binaryMessengerProvider), ref.watch(folderScannerProvider)));
    }};

const Provider<std::shared_ptr<PermanentDesktopGateway>> permanentDesktopGatewayProvider{
    "permanentDesktopGateway", [](Ref& ref) {
        return std::dynamic_pointer_cast<PermanentDesktopGateway>(ref.watch(desktopGatewayProvider));
    }};

}  // namespace bn
