#pragma once
// An exclusive lock that two running copies of the program agree on: flock
// on a lock file next to the file it guards ("<path>.lock").
#include <sys/types.h>

#include <optional>
#include <string>

#include "base/Fd.h"

namespace bn::fs {

// Takes an exclusive flock on the open file or folder `fd`, waiting up to two
// seconds for another holder; false with errno set (EWOULDBLOCK when the
// other holder kept it). The lock lasts while that open file is open.
bool flockExclusively(int fd);

// Opens (creating it with `mode`, never following a link) the lock file
// `name` in `dirFd` and takes an exclusive flock, waiting up to two seconds
// for another holder. Invalid with errno set on failure (EWOULDBLOCK when the
// other holder kept it). The lock lasts while the descriptor is open.
UniqueFd lockExclusively(int dirFd, const std::string& name, mode_t mode = 0600);

// The same for the lock file of `path` ("<path>.lock" in its folder, which
// must exist).
UniqueFd lockFileOf(const std::string& path, mode_t mode = 0600);

}  // namespace bn::fs
