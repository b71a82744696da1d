#include "host/src/instance/SingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

#include "base/FileLock.h"

namespace bnhost {

namespace {

constexpr int kConnectMs = 1000;
const QByteArray kRaise = QByteArrayLiteral("raise\n");

}  // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent),
      socketPath_(std::move(socketPath))
{
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains('\n'))
                    Q_EMIT activationRequested();
                socket->disconnectFromServer();
            });
        }
    });
}

QString SingleInstance::defaultSocketPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/brightnook.socket");
}

bool SingleInstance::claim()
{
    // Two copies starting together must not both decide they are the first.
    const bn::fs::UniqueFd lock = bn::fs::lockFileOf(QDir::cleanPath(socketPath_).toStdString());
    QLocalSocket other;
    other.connectToServer(socketPath_);
    if (other.waitForConnected(kConnectMs)) {
        other.write(kRaise);
        other.waitForBytesWritten(kConnectMs);
        other.disconnectFromServer();
        return false;
    }
    // Nobody answers: a socket left by a copy that ended is ours to replace.
    QLocalServer::removeServer(socketPath_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.listen(socketPath_);
    return true;
}

}  // namespace bnhost
