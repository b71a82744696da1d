#pragma once
// Small POSIX helpers for the folder scanner: status of an entry without
// following a link, and status times in microseconds.
#include <sys/stat.h>

#include <cstdint>

namespace bn::posix {

// Status of `name` in `dirFd`, not following a final link.
bool statAt(int dirFd, const char* name, struct stat& st);

// True when `name` in `dirFd` is a regular file / a folder (links are neither).
bool isRegularAt(int dirFd, const char* name);
bool isFolderAt(int dirFd, const char* name);

inline std::int64_t micros(const struct timespec& t)
{
    return static_cast<std::int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

}  // namespace bn::posix
