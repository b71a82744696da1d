#include "base/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QUuid>
#include <cerrno>
#include <chrono>
#include <thread>

#include "base/Fd.h"
#include "base/Paths.h"

namespace bn::fs {

namespace {

using Step = AtomicWriteFailure::Step;

AtomicWriteFailure failed(Step step, int error = errno)
{
    return AtomicWriteFailure{step, error ? error : EIO};
}

std::optional<AtomicWriteFailure> lockExclusively(int dirFd, const std::string& name, mode_t mode, UniqueFd& lock)
{
    lock = UniqueFd(::openat(dirFd, (name + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!lock.valid())
        return failed(Step::openLock);
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0)
            return std::nullopt;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return failed(Step::lock);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return failed(Step::lock, EWOULDBLOCK);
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
    if (options.lock) {
        if (auto failure = lockExclusively(dir.get(), name, options.mode, lock))
            return failure;
        temporary = name + ".writing";
        if (::unlinkat(dir.get(), temporary.c_str(), 0) != 0 && errno != ENOENT)
            return failed(Step::clearTemporary);
    } else {
        temporary = uniqueTemporaryName(name);
    }

    UniqueFd out(::openat(dir.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          options.mode));
    if (!out.valid())
        return failed(Step::create);
    const auto fail = [&](Step step) {
        const int error = errno;
        ::unlinkat(dir.get(), temporary.c_str(), 0);
        return failed(step, error);
    };
    if (!writeAll(out.get(), bytes))
        return fail(Step::write);
    if (::fsync(out.get()) != 0)
        return fail(Step::flush);
    if (::close(out.release()) != 0)
        return fail(Step::close);
    if (::renameat(dir.get(), temporary.c_str(), dir.get(), name.c_str()) != 0)
        return fail(Step::replace);
    if (::fsync(dir.get()) != 0)
        return failed(Step::flushFolder);
    return std::nullopt;
}

}  // namespace bn::fs
