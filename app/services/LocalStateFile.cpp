#include "app/services/LocalStateFile.h"

#include <QByteArray>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace bn {
namespace {

// Closes a descriptor on scope exit (errors of this close are not interesting:
// every close that matters is checked where it happens).
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            if (fd_ >= 0)
                ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

Error ioError(const char* what, int error)
{
    return Error::io(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(error))));
}

QByteArray native(const QString& path) { return path.toLocal8Bit(); }

// Creates every missing folder of `folder` with mode 0700.
Result<void> makeFolders(const std::string& folder)
{
    if (folder.empty())
        return ok();
    std::string prefix;
    std::size_t start = 0;
    while (start <= folder.size()) {
        const std::size_t slash = folder.find('/', start);
        const std::size_t end = slash == std::string::npos ? folder.size() : slash;
        prefix = folder.substr(0, end);
        start = end + 1;
        if (prefix.empty())
            continue;  // the root
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return ioError("Could not create the local state folder", errno);
        if (slash == std::string::npos)
            break;
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return ioError("Could not create the local state folder", errno);
    if (!S_ISDIR(info.st_mode))
        return ioError("Could not create the local state folder", ENOTDIR);
    return ok();
}

// An exclusive lock on the sibling lock file, so two running copies never
// interleave their writes. Waits briefly, then gives up.
Result<void> lockFile(const QString& path, Fd& lock)
{
    const QByteArray lockPath = native(path + QStringLiteral(".lock"));
    lock = Fd(::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (lock.get() < 0)
        return ioError("Could not open the local state lock", errno);
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0)
            return ok();
        if (errno != EWOULDBLOCK && errno != EINTR)
            return ioError("Could not lock the local state file", errno);
        QThread::msleep(10);
    }
    return ioError("Could not lock the local state file", EWOULDBLOCK);
}

Result<void> writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return ioError("Could not write the local state file", errno);
        }
        done += static_cast<std::size_t>(n);
    }
    return ok();
}

}  // namespace

Result<LocalData> readLocalStateFile(const QString& path)
{
    const QByteArray file = native(path);
    Fd fd(::open(file.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return LocalData::defaults();
        return ioError("Could not open the local state file", errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return ioError("Could not read the local state file", errno);
    if (!S_ISREG(info.st_mode))
        return Error::io(QStringLiteral("The local state file is not a regular file"));
    if (info.st_size > kMaxLocalStateFileBytes)
        return Error::io(QStringLiteral("The local state file is too large"));

    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return ioError("Could not read the local state file", errno);
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (static_cast<qint64>(text.size()) > kMaxLocalStateFileBytes)
            return Error::io(QStringLiteral("The local state file is too large"));
    }

    const nlohmann::json document = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded())
        return Error::format(QStringLiteral("The local state file is not valid JSON"));
    if (!document.is_object())
        return Error::type(QStringLiteral("The local state file must hold an object"));
    return LocalData::fromJson(document);
}

Result<void> writeLocalStateFile(const QString& path, const LocalData& data)
{
    const std::string text = data.toJsonText();
    // Never write what the next start could not read.
    const auto check = LocalData::fromJson(nlohmann::json::parse(text, nullptr, false));
    if (!check)
        return check.error();

    if (!path.startsWith(u'/'))
        return Error::io(QStringLiteral("The local state path is not absolute"));
    const std::string file = native(path).toStdString();
    const std::size_t slash = file.rfind('/');
    if (auto made = makeFolders(file.substr(0, slash)); !made)
        return made;

    Fd lock;
    if (auto locked = lockFile(path, lock); !locked)
        return locked;

    const std::string temporary = file + ".writing";
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT)
        return ioError("Could not replace the local state file", errno);
    Fd out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0)
        return ioError("Could not create the local state file", errno);

    auto fail = [&](Error error) -> Result<void> {
        ::unlink(temporary.c_str());
        return error;
    };
    if (auto written = writeAll(out.get(), text); !written)
        return fail(written.error());
    if (::fsync(out.get()) != 0)
        return fail(ioError("Could not flush the local state file", errno));
    if (::close(out.release()) != 0)
        return fail(ioError("Could not close the local state file", errno));
    if (::rename(temporary.c_str(), file.c_str()) != 0)
        return fail(ioError("Could not replace the local state file", errno));

    // Make the rename itself durable.
    const std::string folder = slash == 0 ? std::string("/") : file.substr(0, slash);
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || ::fsync(dir.get()) != 0)
        return ioError("Could not flush the local state folder", errno);
    return ok();
}

}  // namespace bn
