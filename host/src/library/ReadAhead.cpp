/*
 * Lets a reader run ahead of a digest within a shared budget of bytes. For one file,
 * readAheadWhole reserves a chunk, reads it and publishes the progress, while digestReadAhead
 * waits for that progress, reads the same bytes again and gives their share back. Files on the
 * same ReadAhead draw on one inFlight_ total, so a slow digest can hold up the reader of another
 * file. Both loops announce their end on every return, which is what frees the other side from its
 * wait.
 */
#include "host/src/library/ReadAhead.h"

#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>

namespace bnhost::library {

namespace {

// How often a wait looks at the stop request.
constexpr std::chrono::milliseconds kStopPoll{20};

std::optional<std::int64_t> availableMemory()
{
    std::ifstream in("/proc/meminfo");
    std::string name;
    std::int64_t kib = 0;
    std::string unit;
    // Takes a name and a number per line; getline drops the rest, such as the unit.
    while (in >> name >> kib) {
        std::getline(in, unit);
        if (name == "MemAvailable:")
            return kib * 1024;
    }
    return std::nullopt;
}

}  // namespace

std::int64_t ReadAhead::defaultWindow()
{
    constexpr std::int64_t kMiB = 1024 * 1024;
    // With 4 GiB available the window is 512 MiB, with 16 GiB it is capped at 1 GiB, and an
    // unknown amount counts as 0 and gives 64 MiB.
    return std::clamp(availableMemory().value_or(0) / 8, 64 * kMiB, 1024 * kMiB);
}

// Returns on a stop as well as on readiness, so callers must ask for the stop themselves. The
// timed wait is needed because a stop request doesn't signal changed_. stopped_ runs with the
// mutex held and so must not call back into this object.
template <typename Ready>
void ReadAhead::waitFor(std::unique_lock<std::mutex>& lock, Ready ready)
{
    while (!ready() && !stopped_())
        changed_.wait_for(lock, kStopPoll);
}

void ReadAhead::release(File& file, std::int64_t bytes)
{
    // Capped because endDigest may already have returned everything: if a reader reserved 8 and
    // then reports 5 read, the 3 left over must not be subtracted again.
    bytes = std::min(bytes, file.held);
    file.held -= bytes;
    inFlight_ -= bytes;
}

ReadAhead::Grant ReadAhead::reserve(File& file, std::int64_t bytes)
{
    std::unique_lock lock(mutex_);
    // With a window of 64 and 60 in flight, a request for 8 waits until 56 or fewer remain. The
    // test for 0 lets through a chunk larger than the window, which would otherwise wait forever.
    waitFor(lock, [&] { return file.digestEnded || inFlight_ == 0 || inFlight_ + bytes <= window_; });
    if (stopped_())
        return Grant::stopped;
    if (file.digestEnded)
        return Grant::digestEnded;
    file.held += bytes;
    inFlight_ += bytes;
    return Grant::granted;
}

void ReadAhead::advance(File& file, std::int64_t reserved, std::int64_t got)
{
    {
        std::lock_guard lock(mutex_);
        file.read += got;
        // Gives back what a short read left unused: of 8 reserved and 5 read, 3 return now and 5
        // stay held until digested.
        release(file, reserved - got);
    }
    // Readers and digests wait on the same condition, so waking just one could pick a thread that
    // still can't go on.
    changed_.notify_all();
}

void ReadAhead::endRead(File& file, bool failed)
{
    {
        std::lock_guard lock(mutex_);
        file.readEnded = true;
        file.readFailed = failed;
    }
    changed_.notify_all();
}

ReadAhead::Ahead ReadAhead::waitAhead(File& file, std::int64_t from)
{
    std::unique_lock lock(mutex_);
    waitFor(lock, [&] { return file.readEnded || file.read > from; });
    return {file.read, file.readEnded, file.readFailed, stopped_()};
}

void ReadAhead::digested(File& file, std::int64_t bytes)
{
    {
        std::lock_guard lock(mutex_);
        file.digested += bytes;
        release(file, bytes);
    }
    changed_.notify_all();
}

void ReadAhead::endDigest(File& file)
{
    {
        std::lock_guard lock(mutex_);
        file.digestEnded = true;
        release(file, file.held);
    }
    changed_.notify_all();
}

std::optional<std::int64_t> readAheadWhole(int fd, std::int64_t size, std::span<unsigned char> buffer, ReadAhead& ahead,
                                           ReadAhead::File& file, const std::function<void(std::int64_t)>& afterRead)
{
    const auto chunk = static_cast<std::int64_t>(buffer.size());
    std::int64_t got = 0;
    bool failed = false;
    bool stopped = false;
    // A size of 0 means reading to the end of the file, however much comes.
    while (got < size || size == 0) {
        const ReadAhead::Grant grant = ahead.reserve(file, chunk);
        if (grant != ReadAhead::Grant::granted) {
            // A digest that ended early reports why itself.
            stopped = grant == ReadAhead::Grant::stopped;
            break;
        }
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        // Called for errors and the end of the file too, with 0 bytes, so the full reservation is
        // returned before a retry or an exit.
        ahead.advance(file, chunk, std::max<ssize_t>(n, 0));
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failed = true;
            break;
        }
        got += n;
        if (afterRead)
            afterRead(got);
    }
    // Reached from every break; without it the digest would wait for more bytes until a stop.
    ahead.endRead(file, failed);
    if (stopped)
        return std::nullopt;
    return got;
}

std::optional<LibraryError> digestReadAhead(int fd, EVP_MD_CTX* context, std::span<unsigned char> buffer,
                                            ReadAhead& ahead, ReadAhead::File& file)
{
    std::optional<LibraryError> problem;
    for (std::int64_t done = 0; !problem;) {
        const ReadAhead::Ahead ready = ahead.waitAhead(file, done);
        if (ready.stopped) {
            problem = LibraryError::cancelled;
            break;
        }
        // Nothing is left and the read has ended. Bytes read before a failure are digested first,
        // and the failure is reported here.
        if (done >= ready.upTo) {
            if (ready.failed)
                problem = LibraryError::unreadable;
            break;
        }
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(ready.upTo - done, buffer.size()));
        // pread leaves the file offset alone, so the reader's plain reads aren't disturbed if both
        // use the same descriptor.
        const ssize_t n = ::pread(fd, buffer.data(), want, done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)  // fewer bytes than the reader saw: the file changed under us
            problem = n < 0 ? LibraryError::unreadable : LibraryError::changedDuringRead;
        else if (EVP_DigestUpdate(context, buffer.data(), static_cast<std::size_t>(n)) != 1)
            problem = LibraryError::unreadable;
        else {
            done += n;
            ahead.digested(file, n);
        }
    }
    // Also runs after a problem, so a reader waiting for room wakes up and stops.
    ahead.endDigest(file);
    return problem;
}

}  // namespace bnhost::library
