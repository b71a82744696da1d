/*
 * Takes a snapshot of an item with one statx call and derives from it the times and texts used to
 * compare items. Nothing here refreshes a snapshot, so a change is found by taking a second one
 * and comparing identity() or sameContent().
 */
#include "host/src/library/ItemStatus.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <charconv>
#include <limits>

namespace bnhost {

namespace {

StatusTime timeOf(const statx_timestamp& t) { return StatusTime{t.tv_sec, t.tv_nsec}; }

}  // namespace

std::int64_t StatusTime::milliseconds() const
{
    // Seconds beyond what milliseconds can hold do not come from a real file
    // system; they saturate instead of overflowing.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 1000 - 1;
    if (seconds > limit)
        return limit * 1000;
    if (seconds < -limit)
        return -limit * 1000;
    const std::int64_t ms = nanoseconds / 1000000;
    // Toward zero: a time before 1970 with a fraction is -(whole ms of |t|).
    if (seconds < 0 && nanoseconds > 0) {
        // Nanoseconds count forward even before 1970, so -1.5 s is stored as -2 s and 500000000
        // ns: -1000000000 - 500000000 gives -1500 ms. For -1 s and 999500000 ns the result is 0,
        // where the plain sum below would give -1.
        const std::int64_t totalNs = (seconds + 1) * 1000000000LL - (1000000000LL - nanoseconds);
        return totalNs / 1000000;
    }
    // The limit stops a second short of the range so that adding up to 999 here still fits.
    return seconds * 1000 + ms;
}

bool ItemStatus::isRegular() const { return S_ISREG(mode); }
bool ItemStatus::isDirectory() const { return S_ISDIR(mode); }
bool ItemStatus::isLink() const { return S_ISLNK(mode); }

namespace {

// A 64-bit number takes at most 20 characters, sign included, so to_chars cannot run out of room.
// The unsigned overload keeps large inode numbers from turning negative.
void appendNumber(std::string& text, std::int64_t number)
{
    char digits[24];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

void appendNumber(std::string& text, std::uint64_t number)
{
    char digits[24];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

}  // namespace

// For example "2049:12:5:100:7:101:0". The access time is left out, so reading a file does not
// change its identity, while a chmod does through the status-change time.
std::string ItemStatus::identity() const
{
    std::string text;
    text.reserve(96);
    appendNumber(text, device);
    text.push_back(':');
    appendNumber(text, inode);
    for (std::int64_t part : {size, modified.seconds, static_cast<std::int64_t>(modified.nanoseconds), changed.seconds,
                              static_cast<std::int64_t>(changed.nanoseconds)}) {
        text.push_back(':');
        appendNumber(text, part);
    }
    return text;
}

// Stays the same when the file is edited in place, but a file system may give the inode number to
// a new file after a deletion.
std::string ItemStatus::fileId() const
{
    std::string text;
    appendNumber(text, device);
    text.push_back(':');
    appendNumber(text, inode);
    return text;
}

bool ItemStatus::sameContent(const ItemStatus& other) const
{
    return device == other.device && inode == other.inode && size == other.size && modified == other.modified;
}

std::optional<ItemStatus> statusAt(int dirfd, const std::string& name)
{
    struct statx sx {};
    // AT_EMPTY_PATH is what lets an empty name stand for dirfd itself.
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (name.empty() ? AT_EMPTY_PATH : 0);
    if (::statx(dirfd, name.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME | STATX_MNT_ID, &sx) != 0)
        return std::nullopt;
    ItemStatus s;
    s.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    s.inode = sx.stx_ino;
    s.size = static_cast<std::int64_t>(sx.stx_size);
    s.links = sx.stx_nlink;
    s.mode = sx.stx_mode;
    s.uid = sx.stx_uid;
    s.modified = timeOf(sx.stx_mtime);
    s.changed = timeOf(sx.stx_ctime);
    s.accessed = timeOf(sx.stx_atime);
    // The mask says which fields were really filled in; without a birth time, created() falls back
    // to the modification time.
    if (sx.stx_mask & STATX_BTIME)
        s.born = timeOf(sx.stx_btime);
    if (sx.stx_mask & STATX_MNT_ID)
        s.mountId = sx.stx_mnt_id;
    s.immutable = (sx.stx_attributes & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND)) != 0;
    return s;
}

std::optional<ItemStatus> statusOf(const std::string& path) { return statusAt(AT_FDCWD, path); }

}  // namespace bnhost
