/*
 * Builds the services of the Build caches page over the real host and file system. The gateway and
 * the folder walk both take their scanner from folderScannerProvider, so an override there reaches
 * both. Permanent deletion has no object of its own: its provider looks at whatever
 * buildCacheGatewayProvider gives, so a replaced gateway also decides whether it is available.
 */
#include "app/features/build_caches/data/DesktopProviders.h"

#include "app/features/build_caches/application/BuildCacheServices.h"
#include "app/features/build_caches/data/FileSystemPathPresence.h"
#include "app/features/build_caches/data/HostBuildCacheGateway.h"
#include "app/features/build_caches/data/JobFolderScanRunner.h"
#include "app/services/HostChannels.h"

namespace bn {

const Provider<std::shared_ptr<const FolderScanner>> folderScannerProvider{
    "folderScanner", [](Ref&) {
        FolderScanLimits limits;
        // Only the thread count is set here; the other limits keep the defaults of
        // FolderScanLimits.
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
        // The cast pointer shares ownership with the gateway, so holding either one keeps the
        // object alive.
        return std::dynamic_pointer_cast<PermanentBuildCacheGateway>(ref.watch(buildCacheGatewayProvider));
    }};

const Provider<std::shared_ptr<FolderScanRunner>> folderScanRunnerProvider{
    "folderScanRunner", [](Ref& ref) {
        return std::shared_ptr<FolderScanRunner>(
            std::make_shared<JobFolderScanRunner>(ref.read(folderScannerProvider)));
    }};

const Provider<std::shared_ptr<PathPresence>> pathPresenceProvider{
    "pathPresence", [](Ref&) { return std::shared_ptr<PathPresence>(std::make_shared<FileSystemPathPresence>()); }};

}  // namespace bn
