/*
 * Turns one library entry into the SHA-256 text of its file, or throws LibraryFailure. The entry,
 * the opened file, its fork and its identity are checked before the cache is consulted, so a
 * cached digest also needs a file that still matches its entry. Context, buffer and cache are
 * reused from call to call without a lock, so calls on one hasher must not overlap.
 */
#include "host/src/library/ContentHash.h"

#include <fcntl.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <memory>
#include <vector>

#include "base/Fd.h"
#include "host/src/errors/HostErrors.h"
#include "host/src/library/HashedRead.h"
#include "host/src/library/LazyCrypto.h"

namespace bnhost::library {

namespace {

[[noreturn]] void fail(LibraryError error) { throw LibraryFailure(error); }

}  // namespace

void ContentHasher::DigestFree::operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }

std::string ContentHasher::hash(const protocol::SentLibraryEntry& entry)
{
    scanner_.checkStop();
    const std::string path = scanner_.current(entry, false);
    // An entry that does not say whether it is an application is refused like one that is; just an
    // explicit false passes.
    if (entry.app != std::optional<bool>(false))
        fail(LibraryError::invalidFileType);
    const bn::fs::UniqueFd fd = openForHash(path);
    if (!fd.valid())
        fail(LibraryError::unreadable);
    // On the opened file, so the attribute read belongs to the file that is hashed.
    if (const auto refusal = forkRefusal(fd.get()))
        fail(*refusal);
    // The empty name asks about the descriptor itself, so replacing the path after the open cannot
    // change the answer.
    const std::optional<ItemStatus> opened = statusAt(fd.get(), "");
    if (!opened || !entry.identity || *entry.identity != opened->identity() || !opened->isRegular())
        fail(LibraryError::descriptorChanged);

    // Size and times are part of the key, so a changed file misses the cache and its old digest
    // waits there to be evicted.
    const std::string key = path + "|" + opened->identity();
    if (const auto cached = cache_.find(key); cached != cache_.end()) {
        scanner_.current(entry, false);
        return cached->second;
    }

    if (!context_)
        context_.reset(EVP_MD_CTX_new());
    // Setting up again also clears what an earlier file left behind when its read threw half-way.
    if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1)
        fail(digestSetupError());
    EVP_MD_CTX* const context = context_.get();
    if (!buffer_)
        buffer_ = std::make_unique_for_overwrite<unsigned char[]>(kReadSize);
    // A file that fits one read gains nothing from read-ahead advice.
    if (opened->size > static_cast<std::int64_t>(kReadSize))
        ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    scanner_.checkStop();
    ++filesRead_;
    std::int64_t bytesRead = 0;
    while (true) {
        // A short read is fine, since n bytes are digested; an interrupted one goes round again
        // after the stop check.
        const ssize_t n = ::read(fd.get(), buffer_.get(), kReadSize);
        if (n == 0)
            break;
        if (n > 0) {
            if (EVP_DigestUpdate(context, buffer_.get(), static_cast<std::size_t>(n)) != 1)
                fail(LibraryError::unreadable);
            bytesRead += n;
            if (afterRead_)
                afterRead_(bytesRead);
        } else if (errno != EINTR) {
            fail(LibraryError::unreadable);
        }
        scanner_.checkStop();
    }
    const std::optional<ItemStatus> after = statusAt(fd.get(), "");
    if (!after || after->identity() != opened->identity())
        fail(LibraryError::changedDuringRead);
    scanner_.current(entry, false);

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (EVP_DigestFinal_ex(context, digest, &length) != 1)
        fail(LibraryError::unreadable);
    std::string text = hexText(digest, length);

    // First in, first out: a cache hit does not renew its key. Both containers hold the same keys,
    // because one is added just after a miss.
    if (cache_.size() >= kCacheSize && !order_.empty()) {
        cache_.erase(order_.front());
        order_.pop_front();
    }
    cache_.emplace(key, text);
    order_.push_back(key);
    return text;
}

}  // namespace bnhost::library
