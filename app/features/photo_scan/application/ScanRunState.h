#pragma once
// The working state of one scan or check inside the scan controller.
#include <optional>

#include "app/features/photo_scan/application/ScanController.h"

namespace bn {

struct ScanController::Run {
    std::shared_ptr<MediaGateway> gateway;  // the session ends through it even after the controller is gone
    MediaAccess startAccess;
    ScanResultPtr previous;
    QString token;
    bool begun = false;
    bool ended = false;
    MediaItems recent;           // newest last, at most 6
    MediaItems publishedRecent;  // the list last published (scans take it every 600 ms)
    std::optional<qint64> lastPublished;
    std::optional<qint64> lastRecentTaken;
    QString lastStage;
};

inline constexpr std::size_t kRecentItems = 6;
inline constexpr qint64 kProgressIntervalMs = 200;
inline constexpr qint64 kRecentIntervalMs = 600;
inline constexpr int kBusyRetryMs = 100;

}  // namespace bn
