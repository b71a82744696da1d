#pragma once
// Size and free space of the file system that holds a folder (statvfs):
// capacity f_blocks * f_frsize, available f_bavail * f_frsize (space reserved
// for the system is not counted as available), free f_bfree * f_frsize (it
// is: capacity less free is what df calls used).
#include <cstdint>
#include <optional>
#include <string>

namespace bnhost {

struct StorageNumbers {
    std::int64_t capacity = 0;
    std::int64_t available = 0;
    std::int64_t free = 0;
};

// nullopt when statvfs fails or a number does not fit 64 bits.
std::optional<StorageNumbers> storageNumbers(const std::string& path);

}  // namespace bnhost
