#pragma once
// How the duplicate check reads a storage device: several threads per
// device, which read side by side whatever the page cache already holds. On
// a spinning disk, whole reads that must reach the disk take turns, one file
// at a time (TurnTakingRead), so its head is not sent back and forth between
// files.
#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <optional>

namespace bnhost::library {

inline constexpr unsigned kReadersPerDevice = 4;

// From /sys/dev/block: the device itself, or the disk a partition belongs
// to. A device the system does not describe (tmpfs, overlay, network) counts
// as not rotational.
bool rotational(dev_t device);

// A whole read of one file. When a turn is given (a spinning disk) and the
// page cache does not hold the whole file, the read waits for the disk's
// turn and holds it until the file is read; a file the cache holds is read
// at once. Whether it is cached is asked through mincore(2) on a mapping of
// the file, which reads nothing from the disk.
class TurnTakingRead {
public:
    TurnTakingRead(int fd, std::int64_t size, std::mutex* turn);
    // read(2) on the file's offset: bytes read, 0 at its end, -1 with errno.
    long next(unsigned char* buffer, unsigned long size);

private:
    int fd_;
    std::optional<std::unique_lock<std::mutex>> held_;
};

// Whether the page cache holds the first `size` bytes of the file. The file
// is mapped and asked one `window` of bytes at a time (whole pages), so the
// answer of a file of terabytes needs no more memory than a small one's; the
// first window with a page missing ends the check.
inline constexpr std::int64_t kResidencyWindow = std::int64_t(256) << 20;
bool wholeInPageCache(int fd, std::int64_t size, std::int64_t window = kResidencyWindow);

}  // namespace bnhost::library
