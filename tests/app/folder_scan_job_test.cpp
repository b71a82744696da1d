// The folder scan job: runs the scanner off the UI thread and reports back on it.
#include <gtest/gtest.h>
#include <QThread>
#include <QThreadPool>

#include "app/features/build_caches/data/FolderScanJob.h"
#include "tests/app/folder_test_fixture.h"
#include "tests/support/TestSupport.h"

using bn::FolderScanJob;
using bn::FolderScanOutcome;

namespace {

// Gives a job one start folder: a "projects" grant is walked from its own path, hence the count of
// 1 for startFoldersWalked below.
std::vector<bn::FolderGrant> projectsAt(const std::string& path)
{
    return {bn::FolderGrant{"p", path, "projects", true}};
}

TEST(FolderScanJob, CompletesOnTheUiThreadWithFoldersAndSkips)
{
    bntest::FolderTree tree;
    tree.flutterProject("ws/app");
    tree.file("ws/app/build/o", "123");
    // The byte E9 on its own is not valid UTF-8, so this build folder has to turn up in skipped
    // and not in folders.
    tree.flutterProject("ws/caf\xE9");
    tree.file("ws/caf\xE9/build/o", "1");

    auto scanner = std::make_shared<const bn::FolderScanner>("/nonexistent/exe");
    FolderScanJob job(scanner, projectsAt(tree.path("ws")));
    std::optional<FolderScanOutcome> outcome;
    int progressCalls = 0;
    // Both callbacks and their result into this flag, so a single call on the wrong thread leaves
    // it false for good.
    bool allOnUiThread = true;
    job.start(
        [&](const bn::FolderScanProgress& p) {
            ++progressCalls;
            allOnUiThread = allOnUiThread && QThread::currentThread() == qApp->thread();
            EXPECT_EQ(p.stage, "Scanning build caches");
            EXPECT_LE(p.recentPaths.size(), 3u);
        },
        [&](const FolderScanOutcome& o) {
            allOnUiThread = allOnUiThread && QThread::currentThread() == qApp->thread();
            outcome = o;
        });
    // The outcome is delivered on this thread, which has handled no events since start, so the job
    // still counts as running here.
    EXPECT_TRUE(job.running());
    // Has to be an ASSERT, since outcome is dereferenced below.
    ASSERT_TRUE(bntest::spinUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(job.running());
    EXPECT_TRUE(allOnUiThread);
    EXPECT_GE(progressCalls, 1);  // the first callback always reports
    EXPECT_EQ(outcome->status, FolderScanOutcome::Status::Completed);
    ASSERT_EQ(outcome->folders.size(), 1u);
    EXPECT_EQ(outcome->folders[0].path, tree.path("ws/app/build"));
    EXPECT_EQ(outcome->skipped, std::vector<std::string>{tree.path("ws/caf\xE9/build")});
    EXPECT_GT(outcome->checked, 0);
    EXPECT_EQ(outcome->startFoldersWalked, 1);
}

TEST(FolderScanJob, CancelEndsWithCancelledAndNoFolders)
{
    bntest::FolderTree tree;
    for (int i = 0; i < 200; ++i) {
        tree.flutterProject("ws/p" + std::to_string(i));
        tree.file("ws/p" + std::to_string(i) + "/build/o", "1");
    }
    auto scanner = std::make_shared<const bn::FolderScanner>("/nonexistent/exe");
    FolderScanJob job(scanner, projectsAt(tree.path("ws")));
    std::optional<FolderScanOutcome> outcome;
    job.start({}, [&](const FolderScanOutcome& o) { outcome = o; });
    // Cancelling does not silence the job: the final callback still arrives, with the Cancelled
    // status and an empty folder list.
    job.cancel();
    ASSERT_TRUE(bntest::spinUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->status, FolderScanOutcome::Status::Cancelled);
    EXPECT_TRUE(outcome->folders.empty());
}

TEST(FolderScanJob, NothingIsDeliveredAfterTheJobIsGone)
{
    bntest::FolderTree tree;
    tree.flutterProject("ws/app");
    tree.file("ws/app/build/o", "1");
    auto scanner = std::make_shared<const bn::FolderScanner>("/nonexistent/exe");
    // A pool of its own lets the test wait for this one worker. It is declared outside the block,
    // so it outlives the job.
    QThreadPool pool;
    bool called = false;
    {
        FolderScanJob job(scanner, projectsAt(tree.path("ws")));
        // The job is destroyed right after this line, while its work may still be queued or
        // running.
        job.start([&](const auto&) { called = true; }, [&](const auto&) { called = true; }, &pool);
    }
    // The order matters: once the worker is done, whatever it posted is in the queue, and draining
    // then would deliver it. Draining first could miss a late delivery and let the test pass
    // wrongly.
    pool.waitForDone();
    bntest::drainEvents();
    EXPECT_FALSE(called);
}

}  // namespace
