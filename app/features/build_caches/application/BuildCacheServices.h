#pragma once
// The services behind the Build caches page, as providers that tests replace:
// the desktop gateway, the folder walk, the file presence check and the
// clock. The data layer defines the defaults of the first four (DesktopProviders.cpp).
//
//   ProviderContainer container({buildCacheGatewayProvider.overrideWithValue(fakeGateway),
//                                folderScanRunnerProvider.overrideWithValue(fakeRunner)});
#include <QDateTime>
#include <functional>
#include <memory>

#include "app/core/state/ProviderContainer.h"
#include "app/features/build_caches/application/FolderScanRunner.h"
#include "app/features/build_caches/application/PathPresence.h"
#include "app/features/build_caches/domain/BuildCacheGateway.h"

namespace bn {

// The gateway to the host (tests override it).
extern const Provider<std::shared_ptr<BuildCacheGateway>> buildCacheGatewayProvider;
// buildCacheGatewayProvider's object when it implements permanent deletion, else
// null (tests override it when their fake gateway does not).
extern const Provider<std::shared_ptr<PermanentBuildCacheGateway>> permanentBuildCacheGatewayProvider;
extern const Provider<std::shared_ptr<FolderScanRunner>> folderScanRunnerProvider;
extern const Provider<std::shared_ptr<PathPresence>> pathPresenceProvider;
// The current local date and time (tests pin it).
extern const Provider<std::function<QDateTime()>> buildCacheClockProvider;

}  // namespace bn
