/*
 * Writes the bytes to a temporary file beside the target and renames it into place, working
 * relative to one open folder descriptor. Writers under a lock share a fixed temporary name and
 * sweep leftovers first; a writer without one takes a random name, so two of them do not meet in
 * the same file. The order is write, flush, close, rename, flush the folder, and the first step
 * that fails is the one reported.
 */
#include "base/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QUuid>
#include <cerrno>

#include "base/Fd.h"
#include "base/FileLock.h"
#include "base/FolderListing.h"
#include "base/Paths.h"

namespace bn::fs {

namespace {

using Step = AtomicWriteFailure::Step;

// The default argument reads errno anew at each call, so nothing may run between the failing call
// and this one. An errno of 0 becomes EIO, so a failure never carries "no error".
AtomicWriteFailure failed(Step step, int error = errno) { return AtomicWriteFailure{step, error ? error : EIO}; }

// Removes "<name>.writing" and every ".<name>.<random>.writing" of `dirFd`.
bool clearStaleTemporaries(int dirFd, const std::string& name)
{
    if (::unlinkat(dirFd, (name + ".writing").c_str(), 0) != 0 && errno != ENOENT)
        return false;
    UniqueFd listing(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing.valid())
        return false;
    // The length test below demands a non-empty random part. For the name "a", ".a.writing"
    // matches both prefix and suffix by sharing a dot, but its 10 bytes do not exceed 3 + 8, so it
    // stays.
    const std::string prefix = "." + name + ".";
    const std::string suffix = ".writing";
    bool cleared = true;
    const int error = visitFolder(listing.get(), [&](std::string_view entryName, unsigned char) {
        if (entryName.size() > prefix.size() + suffix.size() && entryName.starts_with(prefix)
            && entryName.ends_with(suffix) && ::unlinkat(dirFd, std::string(entryName).c_str(), 0) != 0
            && errno != ENOENT)
            cleared = false;
        return true;
    });
    return error == 0 && cleared;
}

std::string uniqueTemporaryName(const std::string& name)
{
    return "." + name + "." + QUuid::createUuid().toString(QUuid::Id128).toStdString() + ".writing";
}

}  // namespace

std::optional<AtomicWriteFailure> writeFileAtomically(const std::string& path, std::string_view bytes,
                                                      const AtomicWriteOptions& options)
{
    const auto [folder, name] = splitParent(path);
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid())
        return failed(Step::openFolder);

    UniqueFd lock;
    std::string temporary;
    if (options.lock || options.lockHeld || options.lockFolder) {
        if (options.lockFolder) {
            if (!flockExclusively(dir.get()))
                return failed(Step::lock);
        } else if (!options.lockHeld) {
            lock = lockExclusively(dir.get(), name + ".lock", options.mode);
            if (!lock.valid())
                return failed(errno == EWOULDBLOCK ? Step::lock : Step::openLock);
        }
        temporary = name + ".writing";
        if (!clearStaleTemporaries(dir.get(), name))
            return failed(Step::clearTemporary);
    } else {
        temporary = uniqueTemporaryName(name);
    }

    UniqueFd out(
        ::openat(dir.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, options.mode));
    if (!out.valid())
        return failed(Step::create);
    const auto fail = [&](Step step) {
        // Saved first, because unlinkat may overwrite errno.
        const int error = errno;
        ::unlinkat(dir.get(), temporary.c_str(), 0);
        return failed(step, error);
    };
    if (!writeAll(out.get(), bytes))
        return fail(Step::write);
    // Flushed before the rename, or a crash could leave the final name on a file whose bytes never
    // reached the disk.
    if (::fsync(out.get()) != 0)
        return fail(Step::flush);
    // release() gives up ownership, so the destructor does not close the same number a second
    // time.
    if (::close(out.release()) != 0)
        return fail(Step::close);
    if (::renameat(dir.get(), temporary.c_str(), dir.get(), name.c_str()) != 0)
        return fail(Step::replace);
    if (::fsync(dir.get()) != 0)
        return failed(Step::flushFolder);
    return std::nullopt;
}

}  // namespace bn::fs
