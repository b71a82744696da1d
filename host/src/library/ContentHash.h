#pragma once
// The SHA-256 digest of a library entry's file, taken only while the file is
// exactly the one the entry describes: the entry is checked again before and
// after the read, the opened descriptor is compared with it, and a file that
// changes while it is read fails. Files are opened with O_NOATIME where the
// system allows it, so hashing never counts as opening the file. The last 512
// digests are kept by path and identity.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include <openssl/types.h>

#include "host/src/library/HashedRead.h"
#include "host/src/library/LibraryScanner.h"
#include "protocol/SentLibraryEntry.h"

namespace bnhost::library {

class ContentHasher {
public:
    static constexpr std::size_t kCacheSize = 512;
    static constexpr std::size_t kReadSize = 1024 * 1024;
    static constexpr const char* kForkAttribute = library::kForkAttribute;

    explicit ContentHasher(LibraryScanner& scanner) : scanner_(scanner) {}

    // 64 lowercase hexadecimal digits. Throws LibraryFailure: cancelled,
    // outsideScope, revisionChanged, invalidFileType, resourceFork,
    // unreadable, descriptorChanged, changedDuringRead.
    std::string hash(const protocol::SentLibraryEntry& entry);

    // Files read so far (tests: a cached digest reads nothing).
    std::int64_t filesRead() const { return filesRead_; }

    // Called after each read that added bytes, with the bytes read so far in
    // this file, before the stop request is checked (tests stop or change the
    // file at a chosen point of the read).
    void setAfterRead(std::function<void(std::int64_t bytesRead)> afterRead) { afterRead_ = std::move(afterRead); }

private:
    LibraryScanner& scanner_;
    std::unordered_map<std::string, std::string> cache_;
    std::deque<std::string> order_;
    std::int64_t filesRead_ = 0;
    std::function<void(std::int64_t)> afterRead_;
    std::unique_ptr<unsigned char[]> buffer_;  // kReadSize bytes, made on the first read
    struct DigestFree {
        void operator()(EVP_MD_CTX* context) const;
    };
    std::unique_ptr<EVP_MD_CTX, DigestFree> context_;  // made on the first read, set up again for each file
};

}  // namespace bnhost::library
