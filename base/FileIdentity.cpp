/*
 * Fills a FileIdentity from a single statx call and compares mounts, preferring the mount id over
 * the device number.
 */
#include "base/FileIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace bn::fs {

bool FileIdentity::sameMount(const FileIdentity& o) const
{
    // Bind mounts show one file system in several places with the same device number, so ids 30
    // and 41 on one device are different mounts. If either id is 0, the device has to decide.
    if (mountId != 0 && o.mountId != 0)
        return mountId == o.mountId;
    return dev == o.dev;
}

std::optional<FileIdentity> identityAt(int dirfd, const std::string& name)
{
    struct statx sx {};
    const int flags = AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT | (name.empty() ? AT_EMPTY_PATH : 0);
    if (::statx(dirfd, name.c_str(), flags,
                STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO | STATX_MNT_ID | STATX_BTIME, &sx)
        != 0)
        return std::nullopt;
    FileIdentity id;
    id.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    id.ino = sx.stx_ino;
    id.mode = sx.stx_mode;
    id.uid = sx.stx_uid;
    // The returned mask tells which fields were really filled in; without its bit a field keeps
    // its "unknown" default.
    if (sx.stx_mask & STATX_MNT_ID)
        id.mountId = sx.stx_mnt_id;
    if (sx.stx_mask & STATX_BTIME)
        id.birth = BirthTime{sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec};
    return id;
}

}  // namespace bn::fs
