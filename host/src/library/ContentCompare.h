#pragma once
// The duplicate check's reads: digests of many library files in one call,
// on the process's few reader threads, shared by every device (what the page
// cache holds is read side by side; on a spinning disk, whole reads that
// reach the disk take turns: DeviceReaders, and in its turn a file is read
// ahead while a hashing thread digests it behind the read: ReadAhead), each
// file either in part (its start, and its end when it is large) or whole. A
// part digest only tells files apart; equality is proven by the digest of
// the whole content.
//
// Each file is read only while it is exactly the file its entry describes:
// the entry's grant and folder rules are checked first (the folder checks
// shared by the files of a folder), the file is opened without following
// any link on the way, the opened file must be a regular file with the
// entry's identity, and its status must not move while it is read. That is
// the check of "libraryHash" before its read, made through the descriptor
// that is read rather than by a lookup of its own. Nothing is removed on the strength of these digests: a removal
// checks its file and its kept copy again with ContentHasher.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/src/library/DeviceReaders.h"
#include "host/src/library/LibraryScanner.h"
#include "protocol/LibraryComparison.h"

namespace bnhost::library {

class ContentComparer {
public:
    static constexpr std::int64_t kPartBytes = 4096;       // the start, and the end, of a part read
    static constexpr std::int64_t kWholeUpTo = 16 * 1024;  // files this small are always read whole
    static constexpr std::int64_t kEndFrom = 1024 * 1024;  // files larger than this are read at the end too
    static constexpr std::size_t kReadSize = 1024 * 1024;  // one read of a whole file
    // In a disk's turn, larger files are read ahead and digested by a hashing
    // thread; a smaller one the turn's holder digests itself: its digest
    // takes about as long as the disk's seek to the next file (64 KiB at the
    // 180 MB/s of a core without SHA instructions), so handing it over would
    // save the disk little.
    static constexpr std::int64_t kReadAheadFrom = 64 * 1024;

    explicit ContentComparer(LibraryScanner& scanner) : scanner_(scanner) {}

    // One answer per entry, in order: the SHA-256 of the part or of the whole
    // content, or the error code of a file that could not be read as listed
    // (the codes of "libraryHash": "access", "changed", "unsupported").
    // Throws LibraryFailure(cancelled) when a stop is requested; nothing is
    // answered then.
    std::vector<protocol::ComparedFile> compare(const std::vector<protocol::SentLibraryEntry>& entries, bool whole);

    // Bytes read by the calls so far (tests).
    std::int64_t bytesRead() const { return bytesRead_; }
    // Which devices are spinning disks (tests: any device may be made one).
    void setRotational(DiskTurns::Rotational rotational) { rotational_ = std::move(rotational); }
    // Called on the reading thread after each read of a file read ahead in
    // its disk's turn, with the file's place in the entries and the bytes read
    // so far (tests change the file at a chosen point of its read).
    using AfterReadAhead = std::function<void(std::size_t entry, std::int64_t bytesRead)>;
    void setAfterReadAhead(AfterReadAhead afterRead) { afterReadAhead_ = std::move(afterRead); }

private:
    LibraryScanner& scanner_;
    DiskTurns::Rotational rotational_ = &library::rotational;
    AfterReadAhead afterReadAhead_;
    std::int64_t bytesRead_ = 0;
};

}  // namespace bnhost::library
