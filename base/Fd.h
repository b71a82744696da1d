#pragma once
// An owned file descriptor, and writing a whole buffer to a descriptor.
#include <string_view>
#include <utility>

#include <unistd.h>

namespace bn::fs {

// Closes its descriptor on destruction. Errors of that close are not
// reported: a close whose outcome matters is done with release() and checked.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }

private:
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    int fd_ = -1;
};

// Writes all of `bytes` to `fd`, going on after interruptions and short
// writes; false with errno set when a write fails (EIO when one writes nothing).
bool writeAll(int fd, std::string_view bytes);

}  // namespace bn::fs
