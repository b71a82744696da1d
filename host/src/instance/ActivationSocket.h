#pragma once
// The local socket through which a later copy of the program asks the running
// one to come to the front: a Unix stream socket only its user may reach,
// carrying one line per request. Plain POSIX under a QSocketNotifier, so the
// program's start-up loads no networking library for it.
#include <QObject>
#include <QString>
#include <map>
#include <memory>

#include "base/Fd.h"

class QSocketNotifier;

namespace bnhost {

class ActivationListener : public QObject {
    Q_OBJECT
public:
    explicit ActivationListener(QObject* parent = nullptr);
    ~ActivationListener() override;

    // Listens at `path`, replacing what a copy that ended left there; false
    // when the socket cannot be made (nothing listens then). The socket file
    // goes when the listener does.
    bool listen(const QString& path);

Q_SIGNALS:
    // A connection sent a whole line.
    void lineReceived();

private:
    struct Connection {
        bn::fs::UniqueFd fd;
        QSocketNotifier* notifier = nullptr;
        std::size_t received = 0;
    };

    void acceptPending();
    void readFrom(int fd);
    void drop(int fd);

    QByteArray path_;
    bn::fs::UniqueFd socket_;
    QSocketNotifier* incoming_ = nullptr;
    std::map<int, Connection> connections_;
};

// Connects to the listener at `path` and sends one line; false when nothing
// listens there or it did not take the connection within `timeoutMs`.
bool sendActivationLine(const QString& path, int timeoutMs);

}  // namespace bnhost
