#pragma once
// A folder grant's bookmark: the picked path with the identity of the folder
// it named (device, inode and, where the file system keeps one, birth time),
// as opaque bytes. It resolves while the path still names that folder.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bnhost {

using BookmarkBytes = std::vector<std::uint8_t>;

struct FolderIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::optional<std::int64_t> birthSeconds;
    std::uint32_t birthNanoseconds = 0;
};

// statx of `path`, following links. Throws std::system_error on failure.
FolderIdentity readIdentity(const std::string& path);

// Bookmark of `path` (kept as given, links not resolved). Throws
// std::system_error when the folder cannot be read.
BookmarkBytes makeBookmark(const std::string& path);

struct BookmarkResolution {
    std::string path;    // the path the bookmark was made of
    bool stale = false;  // the device number changed; renew the bookmark
};

// The folder the bookmark names, when `path` still leads to the same inode
// (and birth time, where both are known). A device change is accepted as
// stale only when both birth times are known and equal.
std::optional<BookmarkResolution> resolveBookmark(const BookmarkBytes& bookmark);

}  // namespace bnhost
