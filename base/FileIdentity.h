#pragma once
// Which object a directory entry is, and on which mount it lies (statx).
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace bn::fs {

struct FileIdentity {
    dev_t dev = 0;
    ino_t ino = 0;
    mode_t mode = 0;
    uid_t uid = 0;
    std::uint64_t mountId = 0;  // 0 when the kernel does not report it
    bool sameObject(const FileIdentity& o) const { return dev == o.dev && ino == o.ino; }
    bool sameMount(const FileIdentity& o) const;
};

// statx of `name` in `dirfd` without following a final link; an empty name
// describes `dirfd` itself. nullopt with errno set on failure.
std::optional<FileIdentity> identityAt(int dirfd, const std::string& name);

}  // namespace bn::fs
