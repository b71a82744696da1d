#pragma once
// A whole read that reaches a spinning disk, split between two threads: the
// holder of the disk's turn reads the file ahead at the disk's pace, and a
// hashing thread digests what has been read, behind it, from the page cache.
// The digest of a file so no longer holds the disk: the holder goes on to
// the next file while the digest of this one finishes, and the digests of
// several files run side by side on the hashing threads.
//
// What has been read ahead and not yet digested, over every file of a call,
// stays under a window of bytes, so the page cache still holds it when its
// digest gets there (the window bounds the cache, never the process's own
// memory: both sides read through a buffer of one chunk).
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>

#include <openssl/types.h>

#include "host/src/errors/HostErrors.h"

namespace bnhost::library {

class ReadAhead {
public:
    // One file's progress, shared by its reader and its digest (guarded by
    // the ReadAhead's mutex; reached only through its calls).
    struct File {
        std::int64_t read = 0;      // bytes read ahead
        std::int64_t digested = 0;  // bytes digested
        std::int64_t held = 0;      // bytes of the window this file holds
        bool readEnded = false;
        bool readFailed = false;
        bool digestEnded = false;  // nothing more of the file is needed
    };

    // What the digest may read: bytes up to `upTo`; `ended` when the reader
    // will add no more (`failed` when its read failed); `stopped` when a stop
    // was requested.
    struct Ahead {
        std::int64_t upTo = 0;
        bool ended = false;
        bool failed = false;
        bool stopped = false;
    };

    using Stopped = std::function<bool()>;

    explicit ReadAhead(std::int64_t window, Stopped stopped) : window_(window), stopped_(std::move(stopped)) {}

    // A window of an eighth of the memory the system has available, within
    // 64 MiB and 1 GiB.
    static std::int64_t defaultWindow();

    // The reader's side. Waits until `bytes` more fit in the window (one read
    // always fits in an empty window). Anything but `granted`: read no more.
    enum class Grant { granted, digestEnded, stopped };
    Grant reserve(File& file, std::int64_t bytes);
    // `got` of the `reserved` bytes were read.
    void advance(File& file, std::int64_t reserved, std::int64_t got);
    void endRead(File& file, bool failed);

    // The digest's side. Waits until more than `from` bytes were read ahead,
    // or the read ended, or a stop was requested.
    Ahead waitAhead(File& file, std::int64_t from);
    void digested(File& file, std::int64_t bytes);
    // The digest needs no more of the file: what it holds of the window is
    // given back, and the reader stops at its next reserve.
    void endDigest(File& file);

private:
    void release(File& file, std::int64_t bytes);  // under the lock
    template <typename Ready>
    void waitFor(std::unique_lock<std::mutex>& lock, Ready ready);

    const std::int64_t window_;
    const Stopped stopped_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::int64_t inFlight_ = 0;
};

// The reader's loop: reads `fd` from its start, a buffer at a time, until
// `size` bytes or its end (a file that grew meanwhile shows in its status
// after the read). The bytes read; nullopt when a stop was requested.
// `afterRead` (tests) is called with the bytes read so far after each read.
std::optional<std::int64_t> readAheadWhole(int fd, std::int64_t size, std::span<unsigned char> buffer, ReadAhead& ahead,
                                           ReadAhead::File& file,
                                           const std::function<void(std::int64_t)>& afterRead = {});

// The digest's loop: digests into `context` (set up by the caller) what the
// reader has read, as it comes. nullopt when every byte read was digested;
// a problem for a failed read or digest; cancelled for a stop. Ends the
// file's digest either way.
std::optional<LibraryError> digestReadAhead(int fd, EVP_MD_CTX* context, std::span<unsigned char> buffer,
                                            ReadAhead& ahead, ReadAhead::File& file);

}  // namespace bnhost::library
