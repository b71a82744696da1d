// The app library's one exported entry: registers the licence texts, chooses
// the local store, reads the local data once and then shows the root.
#include <QPointer>
#include <QVBoxLayout>

#include "app/app/BrightNookApp.h"
#include "app/app/Startup.h"
#include "app/core/platform/PlatformProvider.h"
#include "app/services/AssetProviders.h"
#include "app/services/HostChannels.h"
#include "app/services/LocalDataProviders.h"
#include "engine/AppEntry.h"

// Returns 1 when there is no context or no root view to build in. A 0 means that the startup read
// was begun, not that the root is already shown.
extern "C" __attribute__((visibility("default"))) int brightnook_app_main(engine::AppContext* context)
{
    if (!context || !context->rootView)
        return 1;
    // A name that is not recognised leaves the current platform as it is, and targetPlatform()
    // then supplies the provider's value below.
    const auto platform = bn::targetPlatformNamed(context->platform);
    if (platform)
        bn::setTargetPlatformForTesting(*platform);
    bn::registerFaceModelLicences(context->assets);
    auto store = bn::chooseLocalStore(context->messenger);
    // The view may be destroyed before the data arrives; the QPointer then turns null and the
    // callback builds nothing.
    QPointer<QWidget> rootView = context->rootView;
    auto messenger = context->messenger;
    auto assets = context->assets;
    // The callback captures copies of what it needs and not the context pointer, so it does not
    // depend on how long the context lives.
    bn::readStartupData(store, [rootView, store, messenger, assets, platform](const bn::LocalData& data) {
        if (!rootView)
            return;
        auto* root = new bn::BrightNookApp(
            {bn::binaryMessengerProvider.overrideWithValue(messenger),
             bn::assetBundleProvider.overrideWithValue(assets), bn::localStoreProvider.overrideWithValue(store),
             bn::initialLocalDataProvider.overrideWithValue(data),
             bn::targetPlatformProvider.overrideWithValue(platform.value_or(bn::targetPlatform()))},
            rootView);
        auto* layout = new QVBoxLayout(rootView);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(root);
    });
    return 0;
}
