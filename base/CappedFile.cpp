/*
 * Reads a descriptor into a string under a size limit, in three layers: the path overload opens
 * the file, the descriptor overload drops the reason for a failure, and readCapped does the work.
 * The size from fstat only allows an early refusal; the count of bytes really read decides in the
 * end.
 */
#include "base/CappedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "base/Fd.h"

namespace bn::fs {

CappedRead readCapped(int fd, std::size_t cap)
{
    CappedRead read;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        read.problem = CappedRead::Problem::failed;
        read.error = errno;
        return read;
    }
    if (!S_ISREG(st.st_mode)) {
        read.problem = CappedRead::Problem::notRegular;
        return read;
    }
    if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > cap) {
        read.problem = CappedRead::Problem::tooLarge;
        return read;
    }
    std::string& text = read.text;
    // The size is only a hint for the reservation: a file that reports 0 bytes, as many under
    // /proc do, is still read to its end.
    text.reserve(static_cast<std::size_t>(st.st_size) + 1);
    char chunk[65536];
    // At most one byte past the cap, so a file that grew is still refused
    // without reading it all.
    while (text.size() <= cap) {
        // With a cap of 100 the first read asks for 101 bytes. A file of exactly 100 then gets one
        // more read, for 1 byte, which gives 0 and ends the loop.
        const std::size_t want = std::min(sizeof chunk, cap + 1 - text.size());
        const ssize_t n = ::read(fd, chunk, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            read.problem = CappedRead::Problem::failed;
            read.error = errno;
            text.clear();
            return read;
        }
        if (n == 0)
            break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    if (text.size() > cap) {
        read.problem = CappedRead::Problem::tooLarge;
        text.clear();
    }
    return read;
}

std::optional<std::string> readCappedFile(int fd, std::size_t cap)
{
    CappedRead read = readCapped(fd, cap);
    if (!read.ok())
        return std::nullopt;
    // The explicit move is needed because a member of a local is not moved on return by itself.
    return std::move(read.text);
}

std::optional<std::string> readCappedFile(const std::string& path, std::size_t cap)
{
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return std::nullopt;
    return readCappedFile(fd.get(), cap);
}

}  // namespace bn::fs
