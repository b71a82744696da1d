#pragma once
// Which object a directory entry is, and on which mount it lies (statx).
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace bn::fs {

// When a file was created, where the file system keeps it.
struct BirthTime {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    bool operator==(const BirthTime&) const = default;
};

struct FileIdentity {
    dev_t dev = 0;
    ino_t ino = 0;
    mode_t mode = 0;
    uid_t uid = 0;
    std::uint64_t mountId = 0;       // 0 when the kernel does not report it
    std::optional<BirthTime> birth;  // nullopt when the file system does not keep it
    // Same device and inode, and the same birth time where both sides know
    // it: an inode number given again to a new file is another object.
    bool sameObject(const FileIdentity& o) const
    {
        return dev == o.dev && ino == o.ino && (!birth || !o.birth || *birth == *o.birth);
    }
    bool sameMount(const FileIdentity& o) const;
};

// statx of `name` in `dirfd` without following a final link; an empty name
// describes `dirfd` itself. nullopt with errno set on failure.
std::optional<FileIdentity> identityAt(int dirfd, const std::string& name);

}  // namespace bn::fs
