#pragma once
// Standing in for another running copy of the host in the item-lock tests:
// its lock on an item (an open file description of its own), whether any
// copy holds an item, and waiting a bounded number of times for a state.
#include <fcntl.h>
#include <sys/file.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "base/Fd.h"

namespace other_copy {

// The other copy's lock on `path`, held while the descriptor lives.
inline bn::fs::UniqueFd lockAs(const std::string& path)
{
    bn::fs::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_TRUE(fd.valid()) << path;
    EXPECT_EQ(::flock(fd.get(), LOCK_EX), 0) << path;
    return fd;
}

// Whether someone holds `path`'s lock (a free lock is taken and let go).
inline bool held(const std::string& path)
{
    bn::fs::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
        return false;
    EXPECT_EQ(errno, EWOULDBLOCK);
    return true;
}

// Descriptors of this process open on `path`.
inline int openCount(const std::string& path)
{
    int count = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(fd.path(), ec).string() == path)
            ++count;
    }
    return count;
}

// Polls `condition` a bounded number of times.
inline bool eventually(const std::function<bool()>& condition)
{
    for (int i = 0; i < 5000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

}  // namespace other_copy
