#pragma once
// The services the photo scan controller reads through the container: the
// store of the last scan result, the daily-refresh scheduler, the clock that
// stamps scans and the preferences (the minimum large-file size). The cache
// lives in memory and the scheduler does nothing, on every platform; nothing
// reads a saved scan back, so every run starts without a result.
#include <QDateTime>
#include <functional>
#include <memory>
#include <optional>

#include "app/core/state/Future.h"
#include "app/core/state/ProviderContainer.h"
#include "app/features/photo_scan/domain/ScanResult.h"
#include "app/services/media/MediaRecords.h"

namespace bn {

struct SavedScan {
    ScanResultPtr result;
    MediaAccess access;
    QDateTime scannedAt;
    QDateTime updatedAt;

    nlohmann::ordered_json toJson() const;
};

class ScanCacheStore {
public:
    virtual ~ScanCacheStore() = default;
    virtual Future<void> save(const SavedScan& scan) = 0;
    virtual Future<void> clear() = 0;
    // Forgets a scan whose storing has not finished.
    virtual Future<void> discardPending() = 0;
};

class MemoryScanCache : public ScanCacheStore {
public:
    Future<void> save(const SavedScan& scan) override;
    Future<void> clear() override;
    Future<void> discardPending() override;
    const std::optional<SavedScan>& saved() const { return saved_; }

private:
    std::optional<SavedScan> saved_;
    std::optional<SavedScan> pending_;
};

class DailyRefreshScheduler {
public:
    virtual ~DailyRefreshScheduler() = default;
    // Whether a daily refresh is now scheduled.
    virtual Future<bool> schedule(bool enabled, std::optional<QDateTime> lastScan) = 0;
};

class NoopDailyRefreshScheduler : public DailyRefreshScheduler {
public:
    Future<bool> schedule(bool, std::optional<QDateTime>) override { return Future<bool>::ready(false); }
};

struct AppPreferences {
    qint64 minimum = 0;  // minimum size of a large file, bytes
};

extern const Provider<std::shared_ptr<ScanCacheStore>> scanCacheStoreProvider;
extern const Provider<std::shared_ptr<DailyRefreshScheduler>> dailyRefreshSchedulerProvider;
// The current local date and time (tests pin it).
extern const Provider<std::function<QDateTime()>> scanClockProvider;
// Follows the local data's minimum.
extern const Provider<AppPreferences> preferencesProvider;

}  // namespace bn
