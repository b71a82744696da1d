// One running window per user: the second copy hands over to the first.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

#include "host/src/instance/SingleInstance.h"

namespace {

// Runs the event loop until `count` reaches `wanted` (at most five seconds).
bool waitForCount(const int& count, int wanted)
{
    const QDeadlineTimer deadline(5000);
    while (count < wanted && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return count >= wanted;
}

TEST(SingleInstance, SecondCopyBringsTheFirstToTheFrontAndEnds)
{
    QTemporaryDir runtime;
    const QString socket = runtime.path() + QStringLiteral("/brightnook.socket");
    bnhost::SingleInstance first(socket);
    int raised = 0;
    QObject::connect(&first, &bnhost::SingleInstance::activationRequested, [&raised] { ++raised; });
    ASSERT_TRUE(first.claim());

    bnhost::SingleInstance second(socket);
    EXPECT_FALSE(second.claim());
    ASSERT_TRUE(waitForCount(raised, 1));

    // A third start is told the same; the first copy keeps serving.
    bnhost::SingleInstance third(socket);
    EXPECT_FALSE(third.claim());
    EXPECT_TRUE(waitForCount(raised, 2));
}

TEST(SingleInstance, SocketLeftByACopyThatEndedIsTakenOver)
{
    QTemporaryDir runtime;
    const QString socket = runtime.path() + QStringLiteral("/brightnook.socket");
    {
        bnhost::SingleInstance ended(socket);
        ASSERT_TRUE(ended.claim());
    }
    // A stale socket file with nobody listening.
    QFile stale(socket);
    if (!stale.exists()) {
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.close();
    }
    bnhost::SingleInstance next(socket);
    EXPECT_TRUE(next.claim());
    bnhost::SingleInstance later(socket);
    EXPECT_FALSE(later.claim());
}

}  // namespace
