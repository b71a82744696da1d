#include "tools/phonesim/src/ContentDigest.h"

#include <openssl/evp.h>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Fd.h"

namespace phonesim {

std::optional<FileDigest> digestOfFile(const QString& path, qint64 limit)
{
    const bn::fs::UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode))
        return std::nullopt;
    // Fetched once: an implicit fetch per file takes a lock shared by every
    // thread that hashes, which held the pool to about one file at a time.
    static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!sha256 || !context || EVP_DigestInit_ex(context.get(), sha256, nullptr) != 1)
        return std::nullopt;
    // One buffer per pool thread, left uninitialised: a head digest touches
    // only its first pages.
    constexpr std::size_t kBuffer = std::size_t(1) << 18;
    thread_local const std::unique_ptr<char[]> buffer(new char[kBuffer]);
    qint64 left = limit < 0 ? std::numeric_limits<qint64>::max() : limit;
    while (left > 0) {
        const ssize_t got = ::read(fd.get(), buffer.get(), std::size_t(std::min<qint64>(left, qint64(kBuffer))));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        left -= got;
        if (EVP_DigestUpdate(context.get(), buffer.get(), std::size_t(got)) != 1)
            return std::nullopt;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        return std::nullopt;
    static constexpr char kHex[] = "0123456789abcdef";
    FileDigest result{qint64(st.st_size), std::string(std::size_t(length) * 2, '0')};
    for (unsigned int i = 0; i < length; ++i) {
        result.hex[2 * i] = kHex[digest[i] >> 4];
        result.hex[2 * i + 1] = kHex[digest[i] & 15];
    }
    return result;
}

qint64 sizeOfFile(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_size) : 0;
}

}  // namespace phonesim
