#pragma once
// The digest the simulated host answers for "measure": SHA-256 of the bytes.
#include <QString>
#include <optional>

namespace phonesim {

// 64 lowercase hex digits; nullopt when the file cannot be read. Any thread.
std::optional<QString> sha256OfFile(const QString& path);

}  // namespace phonesim
