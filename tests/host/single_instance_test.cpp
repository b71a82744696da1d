// One running window per user: the second copy hands over to the first.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <future>
#include <vector>

#include "host/src/instance/ActivationSocket.h"
#include "host/src/instance/SingleInstance.h"

namespace {

// Runs the event loop until `done` holds (at most `limitMs`).
template <class Done>
bool waitUntil(Done done, int limitMs = 5000)
{
    const QDeadlineTimer deadline(limitMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return done();
}

// Runs the event loop until `count` reaches `wanted` (at most five seconds).
bool waitForCount(const int& count, int wanted)
{
    return waitUntil([&] { return count >= wanted; });
}

sockaddr_un addressOf(const QString& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", QFile::encodeName(path).constData());
    return address;
}

TEST(SingleInstance, SecondCopyBringsTheFirstToTheFrontAndEnds)
{
    QTemporaryDir runtime;
    const QString socket = runtime.path() + QStringLiteral("/brightnook.socket");
    const QString lock = runtime.path() + QStringLiteral("/data/instance.lock");
    bnhost::SingleInstance first(socket, lock);
    int raised = 0;
    QObject::connect(&first, &bnhost::SingleInstance::activationRequested, [&raised] { ++raised; });
    ASSERT_TRUE(first.claim());

    bnhost::SingleInstance second(socket, lock);
    EXPECT_FALSE(second.claim());
    ASSERT_TRUE(waitForCount(raised, 1));

    // A third start is told the same; the first copy keeps serving.
    bnhost::SingleInstance third(socket, lock);
    EXPECT_FALSE(third.claim());
    EXPECT_TRUE(waitForCount(raised, 2));
}

TEST(SingleInstance, SocketLeftByACopyThatEndedIsTakenOver)
{
    QTemporaryDir runtime;
    const QString socket = runtime.path() + QStringLiteral("/brightnook.socket");
    const QString lock = runtime.path() + QStringLiteral("/data/instance.lock");
    {
        bnhost::SingleInstance ended(socket, lock);
        ASSERT_TRUE(ended.claim());
    }
    // A stale socket file with nobody listening.
    QFile stale(socket);
    if (!stale.exists()) {
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.close();
    }
    bnhost::SingleInstance next(socket, lock);
    EXPECT_TRUE(next.claim());
    bnhost::SingleInstance later(socket, lock);
    EXPECT_FALSE(later.claim());
}

// The lock in the data folder decides, whatever happened to the socket: a
// second copy with another runtime folder, after the socket file was deleted,
// or with a folder at the socket path never runs beside the first.
TEST(SingleInstance, NoSecondCopyWhateverHappenedToTheSocket)
{
    struct Case {
        const char* name;
        bool otherRuntimeFolder;
        bool socketDeleted;
        bool folderAtSocket;
        bool raised;  // the first copy still hears the second
    };
    const Case cases[] = {
        {"another runtime folder", true, false, false, true},
        {"socket file deleted", false, true, false, false},
        {"a folder at the socket path", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString lock = dir.path() + QStringLiteral("/data/BrightNook/instance.lock");
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("run1")) && QDir(dir.path()).mkpath(QStringLiteral("run2")));
        const QString socket = dir.path() + QStringLiteral("/run1/brightnook.socket");
        bnhost::SingleInstance first(socket, lock);
        int raised = 0;
        QObject::connect(&first, &bnhost::SingleInstance::activationRequested, [&raised] { ++raised; });
        ASSERT_TRUE(first.claim());
        if (c.socketDeleted) {
            ASSERT_TRUE(QFile::remove(socket));
        }
        if (c.folderAtSocket) {
            ASSERT_TRUE(QDir().mkdir(socket));
        }
        const QString secondSocket =
            c.otherRuntimeFolder ? dir.path() + QStringLiteral("/run2/brightnook.socket") : socket;
        bnhost::SingleInstance second(secondSocket, lock);
        EXPECT_FALSE(second.claim());
        if (c.raised) {
            EXPECT_TRUE(waitForCount(raised, 1));
        }
    }
}

// The socket is its user's alone and gone with the listener; only a whole
// line asks for the front, so a peer that stops halfway raises nothing.
TEST(ActivationListener, OnlyAWholeLineFromItsUserRaises)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/brightnook.socket");
    int raised = 0;
    {
        bnhost::ActivationListener listener;
        QObject::connect(&listener, &bnhost::ActivationListener::lineReceived, [&raised] { ++raised; });
        ASSERT_TRUE(listener.listen(path));
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        EXPECT_EQ(info.st_mode & 077, 0u);

        const sockaddr_un address = addressOf(path);
        bn::fs::UniqueFd partial(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        ASSERT_EQ(::connect(partial.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        ASSERT_EQ(::send(partial.get(), "rai", 3, MSG_NOSIGNAL), 3);
        partial = bn::fs::UniqueFd();

        EXPECT_TRUE(bnhost::sendActivationLine(path, 1000));
        ASSERT_TRUE(waitForCount(raised, 1));
        // Let the half line's connection be read and dropped as well.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_EQ(raised, 1);
    }
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(bnhost::sendActivationLine(path, 1000));
}

bool accepting(const QSocketNotifier* notifier)
{
    int listens = 0;
    socklen_t length = sizeof(listens);
    return ::getsockopt(int(notifier->socket()), SOL_SOCKET, SO_ACCEPTCONN, &listens, &length) == 0 && listens;
}

// Counts how often the listener is woken for a connection to accept.
class ListenerWakeups {
public:
    explicit ListenerWakeups(const bnhost::ActivationListener& listener)
    {
        for (QSocketNotifier* notifier : listener.findChildren<QSocketNotifier*>())
            if (accepting(notifier))
                QObject::connect(notifier, &QSocketNotifier::activated, [this] { ++count; });
    }
    // Wake-ups over a fixed number of event-loop turns that do not wait.
    int over(int turns)
    {
        const int before = count;
        for (int i = 0; i < turns; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        return count - before;
    }

    int count = 0;
};

// The connections the listener holds open: those it still watches.
std::size_t openConnections(const bnhost::ActivationListener& listener)
{
    std::size_t open = 0;
    for (const QSocketNotifier* notifier : listener.findChildren<QSocketNotifier*>())
        open += !accepting(notifier) && notifier->isEnabled() ? 1 : 0;
    return open;
}

// Peers that connect and send nothing, hundreds of them, and a descriptor
// table with no room: the listener keeps a few connections, is not woken at
// every turn (a listener that spins is), and still hears a real request line
// while idle peers time out and once they have gone.
TEST(ActivationListener, IdlePeersAndAFullDescriptorTableNeitherSpinNorShutItOut)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/brightnook.socket");
    const sockaddr_un address = addressOf(path);
    bnhost::ActivationListener listener(nullptr, std::chrono::milliseconds(300));
    int raised = 0;
    QObject::connect(&listener, &bnhost::ActivationListener::lineReceived, [&raised] { ++raised; });
    ASSERT_TRUE(listener.listen(path));
    ListenerWakeups wakeups(listener);

    constexpr int kPeers = 300;
    std::vector<bn::fs::UniqueFd> peers;
    for (int i = 0; i < kPeers; ++i) {
        peers.emplace_back(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        ASSERT_TRUE(peers.back().valid());
    }
    const auto connectPeer = [&](const bn::fs::UniqueFd& peer) {
        return ::connect(peer.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    };

    {
        // No descriptor left for accept: every number below the limit is taken.
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        const int lowestFree = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
        ASSERT_GE(lowestFree, 0);
        ::close(lowestFree);
        rlimit full = saved;
        full.rlim_cur = rlim_t(lowestFree);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &full), 0);
        const bool connected = connectPeer(peers[0]) && connectPeer(peers[1]);
        const int woken = wakeups.over(200);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
        ASSERT_TRUE(connected);
        EXPECT_GE(woken, 1);
        EXPECT_LT(woken, 20) << "woken at every turn while no descriptor was free";
    }

    // Once the pause is over the two are taken. Then hundreds of idle peers,
    // the listener given a turn after each: it holds no more than its cap,
    // the queue fills and the rest are refused, and it is then left alone.
    ASSERT_TRUE(waitUntil([&] { return openConnections(listener) == 2; }));
    int connected = 2;
    for (int i = 2; i < kPeers; ++i) {
        connected += connectPeer(peers[i]) ? 1 : 0;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    const std::size_t cap = bnhost::ActivationListener::kMaxConnections;
    EXPECT_GT(connected, int(cap));
    EXPECT_LT(connected, kPeers);
    EXPECT_EQ(openConnections(listener), cap);
    EXPECT_LT(wakeups.over(200), 20) << "woken at every turn at the cap";
    EXPECT_LE(openConnections(listener), cap);

    // A real request while the idle peers are still connected (sent from
    // another thread, since it may wait for room in the queue).
    auto sent = std::async(std::launch::async, [&path] {
        for (int attempt = 0; attempt < 40; ++attempt)
            if (bnhost::sendActivationLine(path, 250))
                return true;
        return false;
    });
    EXPECT_TRUE(waitUntil([&] { return raised >= 1; }, 10000));
    EXPECT_TRUE(sent.get());

    // And once every idle peer has gone.
    peers.clear();
    EXPECT_TRUE(bnhost::sendActivationLine(path, 1000));
    EXPECT_TRUE(waitForCount(raised, 2));
}

}  // namespace
