#pragma once
// The providers of the local data.
//
//   // start-up (store and record chosen and read before the UI starts):
//   ProviderContainer container({localStoreProvider.overrideWithValue(store),
//                                initialLocalDataProvider.overrideWithValue(data)});
//   container.read(localDataProvider);           // shared_ptr<const LocalData>
//   container.notifier(localDataProvider);       // the LocalDataController
#include <memory>

#include "app/core/state/ProviderContainer.h"
#include "app/services/LocalData.h"
#include "app/services/LocalDataController.h"
#include "app/services/LocalStore.h"

namespace bn {

// The store; by default a MemoryLocalStore holding the default record.
extern const Provider<std::shared_ptr<LocalStore>> localStoreProvider;
// The record to start from; by default the default record.
extern const Provider<LocalData> initialLocalDataProvider;
// The controller and its state; created at first use and kept for the run.
extern const NotifierProvider<LocalDataController> localDataProvider;

}  // namespace bn
