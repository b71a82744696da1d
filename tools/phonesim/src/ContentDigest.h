#pragma once
// The digest the simulated host answers for "measure": SHA-256 of the bytes
// (of the first bytes only when the caller asks for a head digest).
#include <QString>
#include <optional>
#include <string>

namespace phonesim {

struct FileDigest {
    qint64 size = 0;  // of the whole file, from the descriptor that was read
    std::string hex;  // 64 lowercase hex digits
};

// The SHA-256 of the whole file, or of its first `limit` bytes when `limit`
// is not negative, with the file's size; nullopt when the file cannot be
// read. Any thread.
std::optional<FileDigest> digestOfFile(const QString& path, qint64 limit = -1);

// The size of the file, 0 when it cannot be had. Any thread.
qint64 sizeOfFile(const QString& path);

}  // namespace phonesim
