/*
 * Builds the desktop feature's services, each behind its interface, so that callers never name a
 * concrete class. The build-cache gateway and the job runner take their scanner from the same
 * provider, and the two gateways and the progress source share the messenger provider. The two
 * permanent-deletion providers make nothing of their own: they cast the matching gateway, so
 * overriding a gateway also changes its permanent side.
 */
#include "app/features/desktop/data/DesktopProviders.h"

#include "app/features/desktop/application/BuildCacheServices.h"
#include "app/features/desktop/application/DesktopLibraryServices.h"
#include "app/features/desktop/application/ScanProgressSource.h"
#include "app/features/desktop/data/FileSystemPathPresence.h"
#include "app/features/desktop/data/HostBuildCacheGateway.h"
#include "app/features/desktop/data/HostDesktopLibraryGateway.h"
#include "app/features/desktop/data/HostScanProgressSource.h"
#include "app/features/desktop/data/JobFolderScanRunner.h"
#include "app/services/HostChannels.h"

namespace bn {

const Provider<std::shared_ptr<const FolderScanner>> folderScannerProvider{
    "folderScanner", [](Ref&) {
        // Only the thread count is set here; the other limits keep their defaults. The path of the
        // running program lets the scanner leave out folders that hold it.
        FolderScanLimits limits;
        limits.threads = FolderScanLimits::defaultThreads();
        return std::shared_ptr<const FolderScanner>(
            std::make_shared<FolderScanner>(FolderScanner::currentExecutablePath(), limits));
    }};

// A HostBuildCacheGateway over binaryMessengerProvider's messenger.
const Provider<std::shared_ptr<BuildCacheGateway>> buildCacheGatewayProvider{
    "buildCacheGateway", [](Ref& ref) {
        return std::shared_ptr<BuildCacheGateway>(std::make_shared<HostBuildCacheGateway>(
            ref.watch(binaryMessengerProvider), ref.watch(folderScannerProvider)));
    }};

const Provider<std::shared_ptr<PermanentBuildCacheGateway>> permanentBuildCacheGatewayProvider{
    "permanentBuildCacheGateway", [](Ref& ref) {
        // The cast shares ownership with the gateway, so both pointers keep one object alive. It
        // gives null when the gateway, for example a test override, does not implement permanent
        // deletion, so callers must test the result.
        return std::dynamic_pointer_cast<PermanentBuildCacheGateway>(ref.watch(buildCacheGatewayProvider));
    }};

// A HostDesktopLibraryGateway over binaryMessengerProvider's messenger.
const Provider<std::shared_ptr<DesktopLibraryGateway>> desktopLibraryGatewayProvider{
    "desktopLibraryGateway", [](Ref& ref) {
        return std::shared_ptr<DesktopLibraryGateway>(
            std::make_shared<HostDesktopLibraryGateway>(ref.watch(binaryMessengerProvider)));
    }};

const Provider<std::shared_ptr<PermanentDesktopLibraryGateway>> permanentDesktopLibraryGatewayProvider{
    "permanentDesktopLibraryGateway", [](Ref& ref) {
        // Null under the same condition as the build-cache cast: the current library gateway lacks
        // the permanent interface.
        return std::dynamic_pointer_cast<PermanentDesktopLibraryGateway>(ref.watch(desktopLibraryGatewayProvider));
    }};

const Provider<std::shared_ptr<FolderScanRunner>> folderScanRunnerProvider{
    "folderScanRunner", [](Ref& ref) {
        return std::shared_ptr<FolderScanRunner>(
            std::make_shared<JobFolderScanRunner>(ref.read(folderScannerProvider)));
    }};

const Provider<std::shared_ptr<PathPresence>> pathPresenceProvider{
    "pathPresence", [](Ref&) { return std::shared_ptr<PathPresence>(std::make_shared<FileSystemPathPresence>()); }};

const Provider<std::shared_ptr<ScanProgressSource>> scanProgressSourceProvider{
    "scanProgressSource", [](Ref& ref) {
        return std::shared_ptr<ScanProgressSource>(
            std::make_shared<HostScanProgressSource>(ref.read(binaryMessengerProvider)));
    }};

}  // namespace bn
