#pragma once
// Small POSIX helpers for the folder scanner: descriptors that never follow a
// symbolic link, and status times in microseconds.
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace bn::posix {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    ~UniqueFd();

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

// Opens a folder given by a clean absolute path without following any symbolic
// link on the way (openat2 RESOLVE_NO_SYMLINKS; where the kernel lacks it, the
// resolved path must equal the path). Invalid fd with errno set on failure
// (ELOOP or ENOTDIR for a link or a non-folder).
UniqueFd openFolderNoLinks(const std::string& path);

// Opens `relative` (no ".." components) below the folder `dirFd` without
// following any symbolic link.
UniqueFd openFolderBelow(int dirFd, const char* relative);

// Status of `name` in `dirFd`, not following a final link.
bool statAt(int dirFd, const char* name, struct stat& st);

// True when `name` in `dirFd` is a regular file / a folder (links are neither).
bool isRegularAt(int dirFd, const char* name);
bool isFolderAt(int dirFd, const char* name);

// realpath(3), or nullopt.
std::optional<std::string> resolvedPath(const std::string& path);

inline std::int64_t micros(const struct timespec& t)
{
    return static_cast<std::int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

}  // namespace bn::posix
