#pragma once
// StorageSnapshot: the checked storage numbers of the device.
//
//   auto snapshot = StorageSnapshot::create(500'000'000'000, 125'000'000'000);
//   if (snapshot) qDebug() << *snapshot->usedFraction();   // 0.75
//   StorageSnapshot empty;                                 // no measurements, "Device storage"
#include <QString>
#include <optional>

#include "app/core/utils/Result.h"

namespace bn {

class StorageSnapshot {
public:
    static QString defaultLabel() { return QStringLiteral("Device storage"); }

    // The empty snapshot: no measurements, the default label.
    StorageSnapshot() = default;

    // Checks, in this order (each failure an argument error):
    // every given measurement >= 0 ("Storage measurements must be nonnegative");
    // available needs capacity ("Available storage requires a capacity measurement");
    // available <= capacity ("Available storage cannot exceed capacity");
    // allocatable needs both and available <= allocatable <= capacity
    // ("Allocatable storage must be between free space and capacity");
    // free needs both and available <= free <= capacity ("Free storage must be
    // between available space and capacity").
    static Result<StorageSnapshot> create(std::optional<qint64> capacityBytes, std::optional<qint64> availableBytes,
                                          std::optional<qint64> allocatableBytes = std::nullopt,
                                          QString label = defaultLabel(),
                                          std::optional<qint64> freeBytes = std::nullopt);

    std::optional<qint64> capacityBytes() const { return capacity_; }
    std::optional<qint64> availableBytes() const { return available_; }
    std::optional<qint64> allocatableBytes() const { return allocatable_; }
    // Not in use, including what the volume keeps back for the system; only
    // a desktop host reports it.
    std::optional<qint64> freeBytes() const { return free_; }
    const QString& label() const { return label_; }

    // What is in use, as df counts it: capacity less free, or less available
    // where free is not known; nullopt without capacity and available.
    std::optional<qint64> usedBytes() const;
    // Kept back for the system: free less available (0 without free).
    qint64 reservedBytes() const { return free_ && available_ ? *free_ - *available_ : 0; }
    // used / capacity when capacity > 0 and available is known.
    std::optional<double> usedFraction() const;

    bool operator==(const StorageSnapshot&) const = default;

private:
    std::optional<qint64> capacity_;
    std::optional<qint64> available_;
    std::optional<qint64> allocatable_;
    std::optional<qint64> free_;
    QString label_ = defaultLabel();
};

}  // namespace bn
