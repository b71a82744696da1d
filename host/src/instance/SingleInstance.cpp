#include "host/src/instance/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QStandardPaths>
#include <cerrno>

#include "base/CappedFile.h"
#include "base/Fd.h"
#include "base/FileLock.h"
#include "base/Folders.h"
#include "base/Paths.h"
#include "base/UserFolders.h"

namespace bnhost {

namespace {

constexpr int kConnectMs = 1000;
constexpr std::size_t kMaxLockBytes = 4096;

}  // namespace

SingleInstance::SingleInstance(QString socketPath, QString lockPath, QObject* parent)
    : QObject(parent),
      socketPath_(std::move(socketPath)),
      lockPath_(std::move(lockPath))
{
    connect(&listener_, &ActivationListener::lineReceived, this, &SingleInstance::activationRequested);
}

QString SingleInstance::defaultSocketPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/brightnook.socket");
}

QString SingleInstance::defaultLockPath()
{
    return QString::fromStdString(bn::joinPath(bn::fs::dataHome(), "BrightNook/instance.lock"));
}

bool SingleInstance::askToRaise(const QString& socketPath) { return sendActivationLine(socketPath, kConnectMs); }

void SingleInstance::listen()
{
    // Nobody answers there: a socket left by a copy that ended is ours to replace.
    listener_.listen(socketPath_);
}

bool SingleInstance::claim()
{
    const std::string lockPath = QDir::cleanPath(lockPath_).toStdString();
    const std::string folder = bn::splitParent(lockPath).first;
    bn::fs::UniqueFd lock;
    if (!lockPath_.isEmpty() && bn::fs::makeFolders(folder, 0700))
        lock = bn::fs::UniqueFd(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock.valid()) {
        // No lock file to agree on: the socket decides, as the only sign left.
        // Two copies starting together must not both decide they are the first.
        const bn::fs::UniqueFd starting = bn::fs::lockFileOf(QDir::cleanPath(socketPath_).toStdString());
        if (askToRaise(socketPath_))
            return false;
        listen();
        return true;
    }
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        // Another copy runs: it wrote where it listens.
        const std::optional<std::string> text = bn::fs::readCappedFile(lock.get(), kMaxLockBytes);
        const QString theirs = text && !text->empty() ? QString::fromStdString(*text) : socketPath_;
        askToRaise(theirs);
        return false;
    }
    lock_ = std::move(lock);
    const QByteArray path = socketPath_.toUtf8();
    if (::ftruncate(lock_.get(), 0) == 0)
        bn::fs::writeAll(lock_.get(), std::string_view(path.constData(), static_cast<std::size_t>(path.size())));
    listen();
    return true;
}

}  // namespace bnhost
