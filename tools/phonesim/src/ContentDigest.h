#pragma once
// The digest the simulated host answers for "measure": SHA-256 of the bytes
// (of the first bytes only when the caller asks for a head digest).
#include <QString>
#include <optional>

namespace phonesim {

// 64 lowercase hex digits of the whole file, or of its first `limit` bytes
// when `limit` is not negative; nullopt when the file cannot be read. Any thread.
std::optional<QString> sha256OfFile(const QString& path, qint64 limit = -1);

}  // namespace phonesim
