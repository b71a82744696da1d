#pragma once
// What every digest of a library file shares: how the file is opened, the
// resource-fork rule, and how a digest is written as text.
#include <optional>
#include <string>

#include "base/Fd.h"
#include "host/src/errors/HostErrors.h"

namespace bnhost::library {

// The extended attribute whose presence makes a file's contents more than
// its data (a resource fork kept by a copy from another system).
inline constexpr const char* kForkAttribute = "user.com.apple.ResourceFork";

// Read-only, non-blocking, no link followed on the way or at the end,
// O_NOATIME where the system allows it (so hashing never counts as opening
// the file). Invalid with errno set on failure.
bn::fs::UniqueFd openForHash(const std::string& path);

// On the opened file: resourceFork for a non-empty fork, unreadable when the
// system refuses to tell; nullopt when the data is the whole content.
std::optional<LibraryError> forkRefusal(int fd);

// Lowercase hexadecimal, two digits a byte.
std::string hexText(const unsigned char* bytes, unsigned length);

}  // namespace bnhost::library
