/*
 * Provides the process's two thread pools, tells spinning disks and cached files apart, and hands
 * out one reading turn per device. A reader refused by takeOrWait leaves its file queued; the
 * holder calls nextOrRelease after each file until it gets nullopt. The table of turns is shared
 * behind one mutex.
 */
#include "host/src/library/DeviceReaders.h"

#include <sys/mman.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QThreadPool>
#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace bnhost::library {

namespace {

// nullopt means the file is missing, unreadable or blank, which lets rotational() tell "no answer
// here" from a plain 0.
std::optional<bool> flagIn(const std::string& file)
{
    std::ifstream in(file);
    char c = 0;
    if (!(in >> c))
        return std::nullopt;
    return c == '1';
}

}  // namespace

// hardware_concurrency() may return 0 when the count is unknown; the floor covers that too.
unsigned maxReaders() { return std::max(4u, std::thread::hardware_concurrency()); }

QThreadPool& readerPool()
{
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;  // kept for the run: readers may still be ending at exit
        made->setMaxThreadCount(static_cast<int>(maxReaders()));
        return made;
    }();
    return *pool;
}

QThreadPool& hashPool()
{
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;  // kept for the run, as the readers' pool
        made->setMaxThreadCount(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
        return made;
    }();
    return *pool;
}

bool rotational(dev_t device)
{
    // The entry is a link into the device tree, so ".." is resolved from its target: for a
    // partition such as sda1 that is the folder of sda.
    const std::string block = "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    if (const auto own = flagIn(block + "/queue/rotational"))
        return *own;
    // A partition has no queue of its own; its disk is the folder above.
    return flagIn(block + "/../queue/rotational").value_or(false);
}

bool wholeInPageCache(int fd, std::int64_t size, std::int64_t window)
{
    // An empty file has no page to miss, and mmap refuses a length of 0.
    if (size <= 0)
        return true;
    const auto page = static_cast<std::int64_t>(::sysconf(_SC_PAGESIZE));
    // Offsets given to mmap must be multiples of the page size. With 4096-byte pages a window of
    // 10000 becomes 8192, and one of 100 becomes 4096.
    window = std::max(page, window / page * page);
    // One window's answers at a time, so the memory asked for does not grow
    // with the file.
    std::vector<unsigned char> resident(static_cast<std::size_t>((std::min(size, window) + page - 1) / page));
    for (std::int64_t offset = 0; offset < size; offset += window) {
        const auto length = static_cast<std::size_t>(std::min(window, size - offset));
        void* map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, offset);
        if (map == MAP_FAILED)
            return false;
        const bool known = ::mincore(map, length, resident.data()) == 0;
        ::munmap(map, length);
        // A partial last page counts as a page: 1808 bytes left give 1. Entries past this point
        // are stale answers from an earlier window.
        const auto pages = resident.begin() + static_cast<std::ptrdiff_t>((std::int64_t(length) + page - 1) / page);
        if (!known || !std::all_of(resident.begin(), pages, [](unsigned char r) { return (r & 1) != 0; }))
            return false;
    }
    return true;
}

// The caller must hold mutex_. The device is asked about just when its entry is first made.
DiskTurns::Turn& DiskTurns::turnOf(dev_t device)
{
    const auto [found, added] = turns_.try_emplace(device);
    if (added)
        found->second.takesTurns = rotational_(device);
    return found->second;
}

bool DiskTurns::takesTurns(dev_t device)
{
    std::lock_guard lock(mutex_);
    return turnOf(device).takesTurns;
}

bool DiskTurns::takeOrWait(dev_t device, std::size_t file)
{
    std::lock_guard lock(mutex_);
    Turn& turn = turnOf(device);
    if (!turn.held) {
        turn.held = true;
        return true;
    }
    turn.waiting.push_back(file);
    return false;
}

// To be called by the holder alone. With files 8 and 9 waiting, three calls give 8, 9 and nullopt.
// Looking at the queue and freeing the turn happen under one lock, so no file can be queued in
// between and left without a reader.
std::optional<std::size_t> DiskTurns::nextOrRelease(dev_t device)
{
    std::lock_guard lock(mutex_);
    Turn& turn = turnOf(device);
    if (turn.waiting.empty()) {
        turn.held = false;
        return std::nullopt;
    }
    const std::size_t next = turn.waiting.front();
    turn.waiting.pop_front();
    return next;
}

}  // namespace bnhost::library
