#pragma once
// The status of a library item, taken without following a final link (statx
// with AT_SYMLINK_NOFOLLOW), and the texts the library compares: the identity
// text ("device:inode:size:mtime-s:mtime-ns:ctime-s:ctime-ns"), which moves
// with any change of content, size, file or metadata, and the file id
// ("device:inode"), shared by hard links of one file.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace bnhost {

struct StatusTime {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    bool operator==(const StatusTime&) const = default;
    // Milliseconds since 1970, cut toward zero.
    std::int64_t milliseconds() const;
};

struct ItemStatus {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::uint32_t links = 0;
    mode_t mode = 0;
    uid_t uid = 0;
    StatusTime modified;
    StatusTime changed;
    StatusTime accessed;
    std::optional<StatusTime> born;  // where the file system keeps a birth time
    std::uint64_t mountId = 0;       // 0 when the kernel does not report it
    bool immutable = false;          // immutable or append-only attribute set

    bool isRegular() const;
    bool isDirectory() const;
    bool isLink() const;
    // When the file was made: its birth time, or where the file system keeps
    // none (NFS, many FUSE file systems, ramfs) its modification time, so an
    // old file never passes for a new one.
    StatusTime created() const { return born ? *born : modified; }
    std::string identity() const;
    std::string fileId() const;
    // Same file with the same size and modification time (the status-change
    // time may differ).
    bool sameContent(const ItemStatus& other) const;
};

// statx of `name` in `dirfd` ("" describes `dirfd` itself), never following
// a final link. nullopt with errno set on failure.
std::optional<ItemStatus> statusAt(int dirfd, const std::string& name);
std::optional<ItemStatus> statusOf(const std::string& path);

}  // namespace bnhost
