// Posting jobs to the main thread.
#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "base/MainThread.h"
#include "tests/support/TestSupport.h"

namespace {

// The test body runs on the main thread, so queued jobs cannot run until it spins the event loop.
TEST(MainThread, JobsRunLaterOnTheMainThreadInOrder)
{
    std::vector<int> order;
    ASSERT_TRUE(bn::postToMain([&] { order.push_back(1); }));
    // Never inside the call.
    EXPECT_TRUE(order.empty());

    std::atomic<bool> posted = false;
    // A plain pointer is enough, because only the job on the main thread writes it.
    QThread* ranOn = nullptr;
    std::thread worker([&] {
        posted = bn::postToMain([&] {
            ranOn = QThread::currentThread();
            order.push_back(2);
        });
    });
    // Once the worker has finished, both jobs are queued in a known order, 1 before 2.
    worker.join();
    EXPECT_TRUE(posted);
    ASSERT_TRUE(bntest::spinUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

}  // namespace
