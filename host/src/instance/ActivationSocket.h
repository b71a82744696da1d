#pragma once
// The local socket through which a later copy of the program asks the running
// one to come to the front: a Unix stream socket only its user may reach,
// carrying one line per request. Plain POSIX under a QSocketNotifier, so the
// program's start-up loads no networking library for it.
//
// Peers are not trusted to behave: a few connections are open at a time (the
// listener stops accepting at the cap and takes the next when one closes), a
// connection that sends no whole line in time is dropped, and a descriptor
// table that is full pauses accepting for a moment rather than trying again
// at every turn of the event loop.
#include <QObject>
#include <QString>
#include <chrono>
#include <map>
#include <memory>

#include "base/Fd.h"

class QSocketNotifier;
class QTimer;

namespace bnhost {

class ActivationListener : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kMaxConnections = 8;
    static constexpr std::chrono::milliseconds kIdleTimeout{2000};
    // How long accepting pauses when the system has no descriptor to give.
    static constexpr std::chrono::milliseconds kFullTablePause{250};

    explicit ActivationListener(QObject* parent = nullptr, std::chrono::milliseconds idleTimeout = kIdleTimeout);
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
        QTimer* idle = nullptr;
        std::size_t received = 0;
    };

    void acceptPending();
    void admit(bn::fs::UniqueFd peer);
    void readFrom(int fd);
    void drop(int fd);
    // Watches the listening socket while there is room and no pause.
    void updateWatch();

    std::chrono::milliseconds idleTimeout_;
    QByteArray path_;
    bn::fs::UniqueFd socket_;
    QSocketNotifier* incoming_ = nullptr;
    QTimer* pause_ = nullptr;
    std::map<int, Connection> connections_;
};

// Connects to the listener at `path` and sends one line; false when nothing
// listens there or it did not take the connection within `timeoutMs`.
bool sendActivationLine(const QString& path, int timeoutMs);

}  // namespace bnhost
