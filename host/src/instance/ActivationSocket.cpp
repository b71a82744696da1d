#include "host/src/instance/ActivationSocket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <optional>

namespace bnhost {

namespace {

// A request is one short line; a peer that sends more without one is dropped.
constexpr std::size_t kMaxLineBytes = 256;
const char kLine[] = "raise\n";

std::optional<sockaddr_un> addressOf(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (bytes.isEmpty() || std::size_t(bytes.size()) >= sizeof(address.sun_path))
        return std::nullopt;
    std::memcpy(address.sun_path, bytes.constData(), std::size_t(bytes.size()));
    return address;
}

}  // namespace

ActivationListener::ActivationListener(QObject* parent, std::chrono::milliseconds idleTimeout)
    : QObject(parent),
      idleTimeout_(idleTimeout)
{}

ActivationListener::~ActivationListener()
{
    for (auto& [fd, connection] : connections_) {
        delete connection.notifier;
        delete connection.idle;
    }
    delete incoming_;
    if (socket_.valid())
        ::unlink(path_.constData());
}

bool ActivationListener::listen(const QString& path)
{
    const std::optional<sockaddr_un> address = addressOf(path);
    if (!address)
        return false;
    bn::fs::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.valid())
        return false;
    // Only this user may connect: the mode of a socket bound later is the one
    // set on it now.
    ::fchmod(fd.get(), 0600);
    ::unlink(address->sun_path);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0
        || ::listen(fd.get(), 8) != 0)
        return false;
    path_ = QByteArray(address->sun_path);
    socket_ = std::move(fd);
    incoming_ = new QSocketNotifier(socket_.get(), QSocketNotifier::Read, this);
    connect(incoming_, &QSocketNotifier::activated, this, [this] { acceptPending(); });
    return true;
}

void ActivationListener::acceptPending()
{
    while (connections_.size() < kMaxConnections) {
        bn::fs::UniqueFd peer(::accept4(socket_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (peer.valid()) {
            admit(std::move(peer));
            continue;
        }
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            // The peer stays queued and the socket stays readable: asking
            // again at once would only fail again.
            if (!pause_) {
                pause_ = new QTimer(this);
                pause_->setSingleShot(true);
                connect(pause_, &QTimer::timeout, this, [this] { updateWatch(); });
            }
            pause_->start(kFullTablePause);
        } else if (errno == EINTR || errno == ECONNABORTED) {
            continue;
        }
        break;  // none left (EAGAIN), or no descriptor to take one
    }
    updateWatch();
}

void ActivationListener::admit(bn::fs::UniqueFd peer)
{
    const int key = peer.get();
    auto* notifier = new QSocketNotifier(key, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, key] { readFrom(key); });
    auto* idle = new QTimer(this);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, this, [this, key] { drop(key); });
    idle->start(idleTimeout_);
    connections_[key] = Connection{std::move(peer), notifier, idle, 0};
}

void ActivationListener::updateWatch()
{
    if (incoming_)
        incoming_->setEnabled(connections_.size() < kMaxConnections && !(pause_ && pause_->isActive()));
}

void ActivationListener::readFrom(int fd)
{
    const auto found = connections_.find(fd);
    if (found == connections_.end())
        return;
    char buffer[64];
    const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (n > 0 && std::memchr(buffer, '\n', std::size_t(n))) {
        drop(fd);
        Q_EMIT lineReceived();
        return;
    }
    found->second.received += n > 0 ? std::size_t(n) : 0;
    if (n <= 0 || found->second.received > kMaxLineBytes)
        drop(fd);
}

void ActivationListener::drop(int fd)
{
    const auto found = connections_.find(fd);
    if (found == connections_.end())
        return;
    // The notifier or the timer may be the sender of the running slot: they go later.
    found->second.notifier->setEnabled(false);
    found->second.notifier->deleteLater();
    found->second.idle->stop();
    found->second.idle->deleteLater();
    connections_.erase(found);
    // Room for the next peer, also one that waited for a descriptor.
    if (pause_)
        pause_->stop();
    updateWatch();
}

bool sendActivationLine(const QString& path, int timeoutMs)
{
    const std::optional<sockaddr_un> address = addressOf(path);
    if (!address)
        return false;
    bn::fs::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid())
        return false;
    // A listener whose queue is full makes connect and send wait: not longer than this.
    const timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0)
        return false;
    ::send(fd.get(), kLine, sizeof(kLine) - 1, MSG_NOSIGNAL);
    return true;
}

}  // namespace bnhost
