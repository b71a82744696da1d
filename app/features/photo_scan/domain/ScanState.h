#pragma once
// ScanStatus and ScanState: the phase of the photo scan controller and the
// immutable record it publishes.
#include <QDateTime>
#include <QString>
#include <optional>

#include "app/features/photo_scan/domain/ScanResult.h"
#include "app/services/media/MediaRecords.h"

namespace bn {

// Declared order matters: screens switch on it.
enum class ScanStatus { Idle, Checking, Scanning, Complete, Denied, Cancelled, Error, Unsupported, Deleting };

inline bool isBusyStatus(ScanStatus status)
{
    return status == ScanStatus::Scanning || status == ScanStatus::Checking || status == ScanStatus::Deleting;
}

struct ScanState {
    ScanStatus status = ScanStatus::Idle;
    MediaAccess access{true, false, false, false, {}};
    ScanResultPtr result;
    QString stage;
    qint64 processed = 0;
    std::optional<qint64> total;
    std::optional<QString> message;
    std::optional<QDateTime> lastScan;
    std::optional<DeletionOutcome> deletion;
    MediaItems recent;  // at most 6, newest last
    std::optional<MediaItem> current;

    bool isBusy() const { return isBusyStatus(status); }
};

}  // namespace bn
