// The defaults of the library's service providers (DesktopLibraryServices.h,
// ScanProgressSource.h) over the real host.
#include "app/features/file_library/application/DesktopLibraryServices.h"
#include "app/features/file_library/application/ScanProgressSource.h"
#include "app/features/file_library/data/HostDesktopLibraryGateway.h"
#include "app/features/file_library/data/HostScanProgressSource.h"
#include "app/services/HostChannels.h"

namespace bn {

// A HostDesktopLibraryGateway over binaryMessengerProvider's messenger.
const Provider<std::shared_ptr<DesktopLibraryGateway>> desktopLibraryGatewayProvider{
    "desktopLibraryGateway", [](Ref& ref) {
        return std::shared_ptr<DesktopLibraryGateway>(
            std::make_shared<HostDesktopLibraryGateway>(ref.watch(binaryMessengerProvider)));
    }};

// Hands out the object desktopLibraryGatewayProvider holds, seen through its second interface, so
// both providers share one gateway and its state. The two interfaces are unrelated, so the cast
// relies on the object's run-time type.
const Provider<std::shared_ptr<PermanentDesktopLibraryGateway>> permanentDesktopLibraryGatewayProvider{
    "permanentDesktopLibraryGateway", [](Ref& ref) {
        // Null when the gateway in use does not also implement PermanentDesktopLibraryGateway, so
        // test the pointer before use. HostDesktopLibraryGateway implements both, which makes the
        // default non-null.
        return std::dynamic_pointer_cast<PermanentDesktopLibraryGateway>(ref.watch(desktopLibraryGatewayProvider));
    }};

const Provider<std::shared_ptr<ScanProgressSource>> scanProgressSourceProvider{
    "scanProgressSource", [](Ref& ref) {
        return std::shared_ptr<ScanProgressSource>(
            std::make_shared<HostScanProgressSource>(ref.read(binaryMessengerProvider)));
    }};

}  // namespace bn
