/*
 * Supplies the engine's default asset bundle unless an override replaces it.
 */
#include "app/services/AssetProviders.h"

namespace bn {

const Provider<std::shared_ptr<engine::AssetBundle>> assetBundleProvider{
    "assetBundle", [](Ref&) { return engine::createDefaultAssetBundle(); }};

}  // namespace bn
