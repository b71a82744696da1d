/*
 * Reads block counts with statvfs and turns them into bytes, giving all three numbers or none.
 */
#include "host/src/storage/StorageNumbers.h"

#include <sys/statvfs.h>

#include <limits>

namespace bnhost {
namespace {

std::optional<std::int64_t> product(unsigned long long a, unsigned long long b)
{
    unsigned long long out = 0;
    // Two limits apply: 2^64 overflows the multiplication, while 2^63 survives it but is one too
    // large for int64_t.
    if (__builtin_mul_overflow(a, b, &out)
        || out > static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    return static_cast<std::int64_t>(out);
}

}  // namespace

std::optional<StorageNumbers> storageNumbers(const std::string& path)
{
    struct statvfs st {};
    if (::statvfs(path.c_str(), &st) != 0)
        return std::nullopt;
    // Counts are in f_frsize units: 1000 blocks of 4096 give 4096000 bytes.
    const auto capacity = product(st.f_blocks, st.f_frsize);
    const auto available = product(st.f_bavail, st.f_frsize);
    const auto free = product(st.f_bfree, st.f_frsize);
    if (!capacity || !available || !free)
        return std::nullopt;
    return StorageNumbers{*capacity, *available, *free};
}

}  // namespace bnhost
