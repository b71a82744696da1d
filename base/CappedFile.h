#pragma once
// Reading a small file whole: the path is opened without following a final
// link and without blocking (a FIFO never hangs the reader), must be a
// regular file, and no more than `cap` bytes are ever read, also when the
// file grows while it is read.
#include <cstddef>
#include <optional>
#include <string>

namespace bn::fs {

// What reading a capped file gave: the text, or why there is none (with
// the errno value for a failed read).
struct CappedRead {
    enum class Problem { none, notRegular, tooLarge, failed };
    std::string text;
    Problem problem = Problem::none;
    int error = 0;
    bool ok() const { return problem == Problem::none; }
};

// Reads the open file `fd` whole when it is a regular file of at most `cap` bytes.
CappedRead readCapped(int fd, std::size_t cap);

// The whole file, or nullopt when it cannot be opened or read, is not a
// regular file, or holds more than `cap` bytes.
std::optional<std::string> readCappedFile(int fd, std::size_t cap);
std::optional<std::string> readCappedFile(const std::string& path, std::size_t cap);

}  // namespace bn::fs
