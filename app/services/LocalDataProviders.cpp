/*
 * Defines the defaults, an in-memory store and the default record, which start-up can override,
 * and the controller, which gets its Ref here and reads the other two through it.
 */
#include "app/services/LocalDataProviders.h"

#include "app/services/MemoryLocalStore.h"

namespace bn {

const Provider<std::shared_ptr<LocalStore>> localStoreProvider{
    "localStore", [](Ref&) -> std::shared_ptr<LocalStore> { return std::make_shared<MemoryLocalStore>(); }};

const Provider<LocalData> initialLocalDataProvider{"initialLocalData", [](Ref&) { return LocalData::defaults(); }};

const NotifierProvider<LocalDataController> localDataProvider{
    "localData", [](Ref& ref) { return std::make_shared<LocalDataController>(ref); }};

}  // namespace bn
