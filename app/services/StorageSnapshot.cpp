/*
 * Checks storage measurements against each other once, in create(), and derives usage from them.
 * The later methods rely on the order create() enforces, available <= free <= capacity, so used
 * space cannot come out negative.
 */
#include "app/services/StorageSnapshot.h"

namespace bn {

Result<StorageSnapshot> StorageSnapshot::create(std::optional<qint64> capacityBytes,
                                                std::optional<qint64> availableBytes,
                                                std::optional<qint64> allocatableBytes, QString label,
                                                std::optional<qint64> freeBytes)
{
    // A missing measurement is skipped, and 0 is accepted.
    for (const auto& measurement : {capacityBytes, availableBytes, allocatableBytes, freeBytes})
        if (measurement && *measurement < 0)
            return Error::argument(QStringLiteral("Storage measurements must be nonnegative"));
    if (availableBytes && !capacityBytes)
        return Error::argument(QStringLiteral("Available storage requires a capacity measurement"));
    if (availableBytes && capacityBytes && *availableBytes > *capacityBytes)
        return Error::argument(QStringLiteral("Available storage cannot exceed capacity"));
    // Presence is tested before the values are compared, so no empty optional is dereferenced.
    // With capacity 500 and available 125, 200 passes while 100 and 600 fail.
    if (allocatableBytes
        && (!capacityBytes || !availableBytes || *allocatableBytes < *availableBytes
            || *allocatableBytes > *capacityBytes))
        return Error::argument(QStringLiteral("Allocatable storage must be between free space and capacity"));
    if (freeBytes && (!capacityBytes || !availableBytes || *freeBytes < *availableBytes || *freeBytes > *capacityBytes))
        return Error::argument(QStringLiteral("Free storage must be between available space and capacity"));
    StorageSnapshot snapshot;
    snapshot.capacity_ = capacityBytes;
    snapshot.available_ = availableBytes;
    snapshot.allocatable_ = allocatableBytes;
    snapshot.free_ = freeBytes;
    snapshot.label_ = std::move(label);
    return snapshot;
}

std::optional<qint64> StorageSnapshot::usedBytes() const
{
    if (!capacity_ || !available_)
        return std::nullopt;
    // Capacity 500, available 100 and free 125 give 375; without free the result is 400.
    return *capacity_ - free_.value_or(*available_);
}

std::optional<double> StorageSnapshot::usedFraction() const
{
    // A capacity of 0 is valid but would divide by zero. The other two tests match those in
    // usedBytes(), so its result holds a value below.
    if (!capacity_ || *capacity_ <= 0 || !available_)
        return std::nullopt;
    return static_cast<double>(*usedBytes()) / static_cast<double>(*capacity_);
}

}  // namespace bn
