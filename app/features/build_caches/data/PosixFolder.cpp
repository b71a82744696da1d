/*
 * Looks entries up relative to an open folder descriptor; a failed lookup makes both type checks
 * answer false, the same as a wrong type.
 */
#include "app/features/build_caches/data/PosixFolder.h"

#include <fcntl.h>

namespace bn::posix {

bool statAt(int dirFd, const char* name, struct stat& st)
{
    return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool isRegularAt(int dirFd, const char* name)
{
    struct stat st {};
    return statAt(dirFd, name, st) && S_ISREG(st.st_mode);
}

bool isFolderAt(int dirFd, const char* name)
{
    struct stat st {};
    return statAt(dirFd, name, st) && S_ISDIR(st.st_mode);
}

}  // namespace bn::posix
