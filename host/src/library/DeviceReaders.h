#pragma once
// How the duplicate check reads: a fixed number of reader threads for the
// whole process, shared by every device, so no request can make it start
// more. What the page cache holds is read side by side; on a spinning disk,
// whole reads that must reach the disk take turns, one file at a time
// (DiskTurns), so its head is not sent back and forth between files.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>

class QThreadPool;

namespace bnhost::library {

// The reader threads of the process: one per hardware thread, at least four.
unsigned maxReaders();
// The pool they run on, created on first use and kept for the run.
QThreadPool& readerPool();
// The threads that digest what the holder of a spinning disk's turn reads
// ahead (ReadAhead), one per hardware thread, apart from the readers so a
// reader never waits for a digest that cannot start.
QThreadPool& hashPool();

// From /sys/dev/block: the device itself, or the disk a partition belongs
// to. A device the system does not describe (tmpfs, overlay, network) counts
// as not rotational.
bool rotational(dev_t device);

// Whether the page cache holds the first `size` bytes of the file, asked
// through mincore(2) on a mapping of the file, which reads nothing from the
// disk. The file is mapped and asked one `window` of bytes at a time (whole
// pages), so the answer of a file of terabytes needs no more memory than a
// small one's; the first window with a page missing ends the check.
inline constexpr std::int64_t kResidencyWindow = std::int64_t(256) << 20;
bool wholeInPageCache(int fd, std::int64_t size, std::int64_t window = kResidencyWindow);

// The turns of the spinning disks among the devices of the files a call
// opened (never of devices a request merely names). A reader whose whole
// read must reach a spinning disk takes the disk's turn when it is free;
// when it is not, the file waits for the holder, who reads the waiting files
// of that disk one after another before giving the turn back, while the
// reader goes on to other files. Files are named by the caller's numbers.
// Safe to use from several threads.
class DiskTurns {
public:
    using Rotational = std::function<bool(dev_t)>;

    explicit DiskTurns(Rotational isRotational = &rotational) : rotational_(std::move(isRotational)) {}

    // Whether whole reads on `device` take turns (asked once per device).
    bool takesTurns(dev_t device);
    // True: the turn of `device` is now the caller's. False: another reader
    // holds it, and `file` waits for that reader.
    bool takeOrWait(dev_t device, std::size_t file);
    // For the holder: the next file waiting for the turn, which the holder
    // keeps; nullopt when none waits, and the turn is free again.
    std::optional<std::size_t> nextOrRelease(dev_t device);

private:
    struct Turn {
        bool takesTurns = false;
        bool held = false;
        std::deque<std::size_t> waiting;
    };
    Turn& turnOf(dev_t device);

    Rotational rotational_;
    std::mutex mutex_;
    std::unordered_map<dev_t, Turn> turns_;
};

}  // namespace bnhost::library
