/*
 * Writes a saved scan as JSON, keeps the latest one in memory and builds the default services that
 * the container hands out. The store's methods finish their work before returning, so their
 * futures are ready at once.
 */
#include "app/features/photo_scan/application/ScanCache.h"

#include "app/services/LocalDataProviders.h"

namespace bn {

nlohmann::ordered_json SavedScan::toJson() const
{
    nlohmann::ordered_json json;
    json["version"] = 1;
    json["scannedAt"] = scannedAt.toMSecsSinceEpoch();
    json["updatedAt"] = updatedAt.toMSecsSinceEpoch();
    json["access"] = access.toJson();
    // A scan without a result is written as null, so the key is present either way.
    json["result"] = result ? result->toJson() : nlohmann::ordered_json();
    return json;
}

Future<void> MemoryScanCache::save(const SavedScan& scan)
{
    // Replaces the earlier scan; one is kept at a time.
    saved_ = scan;
    return Future<void>::ready(ok());
}

Future<void> MemoryScanCache::clear()
{
    saved_.reset();
    return Future<void>::ready(ok());
}

Future<void> MemoryScanCache::discardPending()
{
    pending_.reset();
    return Future<void>::ready(ok());
}

const Provider<std::shared_ptr<ScanCacheStore>> scanCacheStoreProvider{
    "scanCacheStore", [](Ref&) -> std::shared_ptr<ScanCacheStore> { return std::make_shared<MemoryScanCache>(); }};

const Provider<std::shared_ptr<DailyRefreshScheduler>> dailyRefreshSchedulerProvider{
    "dailyRefreshScheduler",
    [](Ref&) -> std::shared_ptr<DailyRefreshScheduler> { return std::make_shared<NoopDailyRefreshScheduler>(); }};

// Provides a function rather than a time, so each call reads the clock anew.
const Provider<std::function<QDateTime()>> scanClockProvider{
    "scanClock", [](Ref&) -> std::function<QDateTime()> { return [] { return QDateTime::currentDateTime(); }; }};

const Provider<AppPreferences> preferencesProvider{
    "preferences", [](Ref& ref) { return AppPreferences{ref.watch(localDataProvider)->minimum}; }};

}  // namespace bn
