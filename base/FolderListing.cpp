/*
 * Reads folder records in blocks from the kernel and passes each name to a callback; listFolder is
 * that same walk with a callback that collects.
 */
#include "base/FolderListing.h"

#include <cerrno>

#include <unistd.h>

namespace bn::fs {

namespace {

// The tests stop at the terminating zero, so nothing past it is read. ".hidden" and "..a" are
// ordinary names.
bool dotOrDotDot(const char* n) { return n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')); }

}  // namespace

int visitFolder(int folderFd, const std::function<bool(std::string_view name, unsigned char type)>& visit)
{
    if (::lseek(folderFd, 0, SEEK_SET) < 0)
        return errno;
    alignas(dirent64) char buffer[32 * 1024];
    for (;;) {
        const ssize_t read = ::getdents64(folderFd, buffer, sizeof buffer);
        if (read < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (read == 0)
            return 0;
        for (ssize_t at = 0; at < read;) {
            // Records are 8-byte aligned inside the aligned buffer.
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            // Moved on before the entry is looked at, so skipping one with `continue` cannot
            // repeat it forever.
            at += entry->d_reclen;
            if (dotOrDotDot(entry->d_name))
                continue;
            // A stop asked for by `visit` also gives 0, the same as reaching the end; a caller
            // that must tell them apart keeps its own flag.
            if (!visit(std::string_view(entry->d_name), entry->d_type))
                return 0;
        }
    }
}

int listFolder(int folderFd, std::vector<FolderEntry>& entries)
{
    entries.clear();
    return visitFolder(folderFd, [&](std::string_view name, unsigned char type) {
        entries.push_back(FolderEntry{std::string(name), type});
        return true;
    });
}

}  // namespace bn::fs
