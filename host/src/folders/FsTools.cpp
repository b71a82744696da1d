/*
 * Gives the folder code its low-level file-system ground: owned descriptors, identities of files,
 * opening without following links, the mount lookup and path text rules. openNoLinks asks the
 * kernel to refuse links and falls back to walkNoLinks, which steps through the path one component
 * at a time. identityAt supplies the device, inode and mount id that sameMount compares and that
 * mountPointOf looks up in the mount table. The path helpers work on text alone and touch no disk,
 * so they neither resolve links nor notice a missing file. Failing system calls leave their reason
 * in errno, to be read before another call changes it.
 */
#include "host/src/folders/FsTools.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace bnhost::fs {

UniqueFd& UniqueFd::operator=(UniqueFd&& o) noexcept
{
    // Without this test a self-move would close the descriptor and go on holding its number.
    if (this != &o) {
        if (fd_ >= 0)
            ::close(fd_);
        // The source is left at -1, the value that owns nothing, so its destructor does not close
        // the descriptor a second time.
        fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
}

UniqueFd::~UniqueFd()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool FileIdentity::sameMount(const FileIdentity& o) const
{
    // Mount ids tell two mounts of one device apart, such as a bind mount. 0 stands for an unknown
    // id, and then the device has to decide, which counts both as the same mount.
    if (mountId != 0 && o.mountId != 0)
        return mountId == o.mountId;
    return dev == o.dev;
}

std::optional<FileIdentity> identityAt(int dirfd, const std::string& name)
{
    struct statx sx {};
    // An empty name describes `dirfd` itself, which ties the answer to an object already open. A
    // link is described as a link, not as its target.
    const int flags = AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT | (name.empty() ? AT_EMPTY_PATH : 0);
    if (::statx(dirfd, name.c_str(), flags, STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO | STATX_MNT_ID, &sx) != 0)
        return std::nullopt;
    FileIdentity id;
    id.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    id.ino = sx.stx_ino;
    id.mode = sx.stx_mode;
    id.uid = sx.stx_uid;
    // A kernel that does not know mount ids leaves this bit out of the mask, and the field must
    // not be read then.
    if (sx.stx_mask & STATX_MNT_ID)
        id.mountId = sx.stx_mnt_id;
    return id;
}

namespace {

std::vector<std::string> components(const std::string& relative)
{
    // Empty pieces are dropped, so "a//b/" gives "a" and "b". "." and ".." stay as they are.
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(relative);
    while (std::getline(in, part, '/'))
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

}  // namespace

UniqueFd walkNoLinks(int dirfd, const std::string& relative, int flags)
{
    const std::vector<std::string> parts = components(relative);
    UniqueFd current;
    int base = dirfd;
    // An absolute path ignores `dirfd`, as the kernel's own lookup does, so the walk starts from
    // the root.
    if (!relative.empty() && relative.front() == '/') {
        current = UniqueFd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!current.valid())
            return {};
        base = current.get();
    }
    // "" and "/" have no component left to open, so the base folder itself is opened with the
    // caller's flags.
    if (parts.empty())
        return UniqueFd(::openat(base, ".", flags | O_CLOEXEC));
    // Opens the folders above the last component. For "a/b/c" it opens "a", then "b" in it, and
    // leaves "c" to the final call. A link among them fails the open, since O_NOFOLLOW guards the
    // last component of a call and here that is the whole name.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        UniqueFd next(::openat(base, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid())
            return {};
        // This closes the previous folder, to which `base` still refers, so it must come after the
        // open above, and `base` must be set anew right after it.
        current = std::move(next);
        base = current.get();
    }
    return UniqueFd(::openat(base, parts.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
}

UniqueFd openNoLinks(int dirfd, const std::string& relative, int flags)
{
    // c_str() ends at the first NUL, so "a\0b" would otherwise open "a".
    if (relative.find('\0') != std::string::npos) {
        errno = EINVAL;
        return {};
    }
    open_how how {};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const char* target = relative.empty() ? "." : relative.c_str();
    const long fd = ::syscall(SYS_openat2, dirfd, target, &how, sizeof how);
    // Other errors, such as ELOOP for a link, are the kernel's real answer and are returned
    // without trying the walk.
    if (fd >= 0)
        return UniqueFd(static_cast<int>(fd));
    // Kernels before 5.6 lack openat2; some sandboxes refuse unknown calls with EPERM.
    if (errno != ENOSYS && errno != E2BIG && errno != EPERM)
        return {};
    return walkNoLinks(dirfd, relative, flags);
}

namespace {

// Undoes the octal escapes (\040 and the like) of a mountinfo field.
std::string unescapeMountField(const std::string& field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // An escape takes four characters, so at least three must follow the backslash. Anything
        // else is copied unchanged.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
                out.push_back(static_cast<char>(std::stoi(digits, nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

bool pathWithin(const std::string& path, const std::string& mountPoint)
{
    // The root needs its own test: isStrictlyInside looks for a slash right after the root's text,
    // which "/" followed by a name does not have.
    return mountPoint == "/" || path == mountPoint || isStrictlyInside(path, mountPoint);
}

}  // namespace

std::optional<std::string> mountPointOf(const FileIdentity& item, const std::string& itemPath)
{
    std::ifstream in("/proc/self/mountinfo");
    if (!in)
        return std::nullopt;
    std::optional<std::string> byDevice;
    std::string line;
    while (std::getline(in, line)) {
        // id parent major:minor root mount-point ...
        std::istringstream fields(line);
        std::string id, parent, devText, root, mountPoint;
        if (!(fields >> id >> parent >> devText >> root >> mountPoint))
            continue;
        // Must come before the comparison and the return, since paths elsewhere hold the plain
        // characters.
        mountPoint = unescapeMountField(mountPoint);
        // A known mount id is matched exactly, and the device is not tried if no line has it.
        if (item.mountId != 0) {
            if (id == std::to_string(item.mountId))
                return mountPoint;
            continue;
        }
        const auto colon = devText.find(':');
        if (colon == std::string::npos)
            continue;
        const unsigned major = static_cast<unsigned>(std::strtoul(devText.substr(0, colon).c_str(), nullptr, 10));
        const unsigned minor = static_cast<unsigned>(std::strtoul(devText.substr(colon + 1).c_str(), nullptr, 10));
        // One device can be mounted in several places, so the path must fit too. For /home/u/x
        // with the same device at / and /home, both fit and /home wins by length.
        if (makedev(major, minor) != item.dev || !pathWithin(itemPath, mountPoint))
            continue;
        // The longest matching mount point is the one that holds the item.
        if (!byDevice || mountPoint.size() > byDevice->size())
            byDevice = mountPoint;
    }
    return byDevice;
}

// Continues after a short write from the first unwritten byte. On failure the part already written
// stays in the file.
bool writeAll(int fd, std::string_view text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so one is given here for callers that report it.
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool validUtf8(std::string_view text)
{
    std::size_t i = 0;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    while (i < text.size()) {
        const unsigned char c = byte(i);
        std::size_t extra = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte must lie inside the text: E2 82 alone has i = 0, extra = 2
        // and size 2, and is refused.
        if (i + extra >= text.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (byte(i + k) & 0x3F);
        }
        // Indexed by the number of continuation bytes, the smallest code point that needs them. C0
        // AF decodes to 0x2F, below 0x80, so this overlong slash is refused. ED A0 80 gives
        // 0xD800, a surrogate, and is refused as well.
        static constexpr std::uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

bool isNormalAbsolute(std::string_view path)
{
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos || !validUtf8(path))
        return false;
    if (path == "/")
        return true;
    if (path.back() == '/')
        return false;
    std::size_t start = 1;
    // Checks the text between slashes: "/a//b" yields "a", then an empty part, and fails. After
    // the last part `start` is size + 1, which ends the loop.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bool isStrictlyInside(std::string_view path, std::string_view root)
{
    // The slash test keeps "/ab" out of "/a", and the length test demands at least one character
    // after the slash.
    return path.size() > root.size() + 1 && path.substr(0, root.size()) == root && path[root.size()] == '/';
}

std::pair<std::string, std::string> splitParent(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    if (slash == 0)
        return {"/", path.substr(1)};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

std::string relativeTo(const std::string& path, const std::string& root)
{
    // Compares lengths only, so the caller must already know that `path` is `root` or lies in it.
    // "/a/b/c" in "/a" gives "b/c", and the root itself gives "".
    if (path.size() <= root.size())
        return {};
    return path.substr(root == "/" ? 1 : root.size() + 1);
}

std::string defaultDataHome()
{
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return xdg;
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
        home = h;
    } else if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    }
    // Trailing slashes go so that the join below makes no double slash. "/" is kept here and
    // turned into "" there.
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return (home == "/" ? std::string() : home) + "/.local/share";
}

std::string defaultOwnBundle()
{
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return {};
    // readlink adds no terminating NUL, so the string is built from the returned length.
    return splitParent(std::string(buffer.data(), static_cast<std::size_t>(n))).first;
}

}  // namespace bnhost::fs
