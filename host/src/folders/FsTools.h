#pragma once
// Small file-system tools shared by the folder checks, the Trash and the
// removal: owned descriptors, identities, link-free opening and path texts.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace bnhost::fs {

// An owned file descriptor, closed on destruction.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

// Which object an entry is, and on which mount it lies.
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

// Opens `relative` below `dirfd` (or an absolute path) without following any
// symbolic link on the way or at the end (openat2 RESOLVE_NO_SYMLINKS, or a
// component walk with O_NOFOLLOW where openat2 is missing). `relative` must
// be free of "." and ".." components; "" opens `dirfd` again. Invalid with
// errno set on failure.
UniqueFd openNoLinks(int dirfd, const std::string& relative, int flags);
// The component walk alone (the fallback of openNoLinks).
UniqueFd walkNoLinks(int dirfd, const std::string& relative, int flags);

// The mount point of the mount that holds `item` (path given for the
// fallback match by device), read from /proc/self/mountinfo.
std::optional<std::string> mountPointOf(const FileIdentity& item, const std::string& itemPath);

// Writes all of `text` to `fd`, going on after interruptions; false with
// errno set when the write fails.
bool writeAll(int fd, std::string_view text);

// Path texts.
bool validUtf8(std::string_view text);
// Absolute, UTF-8, no NUL, no empty, "." or ".." component, no trailing "/".
bool isNormalAbsolute(std::string_view path);
// `path` begins with `root` + "/".
bool isStrictlyInside(std::string_view path, std::string_view root);
// "/a/b/c" -> {"/a/b", "c"}; "/c" -> {"/", "c"}.
std::pair<std::string, std::string> splitParent(const std::string& path);
// The path of `path` below `root` ("" when equal); `path` must be inside or equal.
std::string relativeTo(const std::string& path, const std::string& root);

// $XDG_DATA_HOME when it is absolute, else $HOME/.local/share.
std::string defaultDataHome();
// The folder that holds the running executable.
std::string defaultOwnBundle();

}  // namespace bnhost::fs
