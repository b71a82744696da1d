#pragma once
// How the duplicate check reads a storage device: several threads per
// device, which read side by side whatever the page cache already holds. On
// a spinning disk, whole reads that must reach the disk take turns, one file
// at a time (DiskTurn), so its head is not sent back and forth between files.
#include <sys/types.h>

#include <mutex>
#include <optional>

namespace bnhost::library {

inline constexpr unsigned kReadersPerDevice = 4;

// From /sys/dev/block: the device itself, or the disk a partition belongs
// to. A device the system does not describe (tmpfs, overlay, network) counts
// as not rotational.
bool rotational(dev_t device);

// A whole read of one file. Each chunk is first asked of the page cache
// alone (preadv2 with RWF_NOWAIT); the first chunk that is not there makes
// the read wait for the disk's turn, which it then holds until the file is
// read. Without a turn (a solid-state device) every chunk is read at once.
class TurnTakingRead {
public:
    TurnTakingRead(int fd, std::mutex* turn) : fd_(fd), turn_(turn) {}
    // read(2) on the file's offset: bytes read, 0 at its end, -1 with errno.
    long next(unsigned char* buffer, unsigned long size);

private:
    int fd_;
    std::mutex* turn_;
    std::optional<std::unique_lock<std::mutex>> held_;
    bool cacheOnly_ = true;
};

}  // namespace bnhost::library
