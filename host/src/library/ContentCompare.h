#pragma once
// The duplicate check's reads: digests of many library files in one call,
// on the process's few reader threads, shared by every device (what the page
// cache holds is read side by side; on a spinning disk, whole reads that
// reach the disk take turns: DeviceReaders), each file either in part (its
// start, and its end when it is large) or whole. A part digest only tells
// files apart; equality is proven by the digest of the whole content.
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

private:
    LibraryScanner& scanner_;
    DiskTurns::Rotational rotational_ = &library::rotational;
    std::int64_t bytesRead_ = 0;
};

}  // namespace bnhost::library
