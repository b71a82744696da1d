#include "host/src/library/DeviceReaders.h"

#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace bnhost::library {

namespace {

std::optional<bool> flagIn(const std::string& file)
{
    std::ifstream in(file);
    char c = 0;
    if (!(in >> c))
        return std::nullopt;
    return c == '1';
}

}  // namespace

bool rotational(dev_t device)
{
    const std::string block = "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    if (const auto own = flagIn(block + "/queue/rotational"))
        return *own;
    // A partition has no queue of its own; its disk is the folder above.
    return flagIn(block + "/../queue/rotational").value_or(false);
}

long TurnTakingRead::next(unsigned char* buffer, unsigned long size)
{
    if (turn_ && cacheOnly_) {
        iovec part{buffer, size};
        const ssize_t n = ::preadv2(fd_, &part, 1, -1, RWF_NOWAIT);
        // EAGAIN: not all in the cache. EOPNOTSUPP: a file system that cannot tell.
        if (n >= 0 || (errno != EAGAIN && errno != EOPNOTSUPP))
            return n;
        cacheOnly_ = false;
        held_.emplace(*turn_);
    }
    return ::read(fd_, buffer, size);
}

}  // namespace bnhost::library
