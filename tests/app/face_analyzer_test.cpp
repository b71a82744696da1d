// The face analyzer's start, requests and close, with a fake engine in the
// real worker thread: ids and order, the private model folder, a start that
// fails (missing asset, models that cannot load, time-out) and is retried,
// and close at any moment.
#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <filesystem>

#include "app/features/people/data/FaceWorker.h"
#include "app/features/people/data/OpenCvFaceAnalyzer.h"
#include "app/services/AssetProviders.h"
#include "tests/app/face_fixture.h"
#include "tests/support/TestSupport.h"

using namespace bn;

namespace {

using Faces = std::vector<DetectedFace>;

// Runs the analyzer against a fake engine that can be held inside its model load, made to fail, or
// asked how often it loaded. Holding it lets a test look at the model folder, close the analyzer
// or let the start time out at a known moment; the hold must be released before waiting for the
// worker to finish. Requests return futures, which the helpers wait on and turn into a result or
// an error text. Each test has its own temporary directory, so leftover model folders show up as
// entries in it.
class FaceAnalyzerTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    bntest::FakeEngineFactory engine;
    std::shared_ptr<bntest::FileAssets> assets = bntest::modelAssets();
    QByteArray photo = bntest::encode(cv::Mat(120, 160, CV_8UC3, cv::Scalar(50, 60, 70)));

    // The limit is how long a start may take. Half a minute keeps it out of the way, except where
    // a test passes a short one to force the time-out.
    std::unique_ptr<OpenCvFaceAnalyzer> makeAnalyzer(std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        return std::make_unique<OpenCvFaceAnalyzer>(assets,
                                                    OpenCvFaceAnalyzer::Options{engine.factory(), limit, temp.path()});
    }
    // Dirs and Hidden together also find a folder that is hidden, so an empty list means that none
    // is left.
    QStringList modelFolders() const
    {
        return QDir(temp.path()).entryList({QStringLiteral("brightnook-face-models-*")}, QDir::Dirs | QDir::Hidden);
    }
    // Uses EXPECT because ASSERT can only stand in a function that returns void.
    static const Result<Faces>& await(const Future<Faces>& future)
    {
        EXPECT_TRUE(bntest::spinUntil([&] { return future.isReady(); }));
        return *future.result();
    }
    // A success gives a text of its own, so comparing with an expected error fails readably
    // instead of reading an error that is not there.
    static QString errorOf(const Future<Faces>& future)
    {
        const auto& result = await(future);
        return result ? QStringLiteral("(no error)") : result.error().message;
    }
};

TEST_F(FaceAnalyzerTest, AnswersEveryRequestById_AndDeletesTheModelFolderOnceReady)
{
    engine.state->detections = bntest::detectionRow(0, 0, 30, 30);
    // Held before the first request, so the worker stops in its load and all three requests queue
    // behind one start.
    engine.hold(true);
    auto analyzer = makeAnalyzer();
    auto first = analyzer->detect(photo);
    auto bad = analyzer->detect("not an image");
    auto third = analyzer->detect(photo);
    engine.waitForLoads(1);
    // While the worker loads, the models sit in a private folder.
    const QStringList folders = modelFolders();
    ASSERT_EQ(folders.size(), 1);
    const QFileInfo folder(temp.filePath(folders[0]));
    // The folder's rights must be exactly read, write and search for the owner, with nothing for
    // group or others.
    EXPECT_EQ(std::filesystem::status(folder.filePath().toStdString()).permissions(),
              std::filesystem::perms::owner_all);
    EXPECT_TRUE(QFile::exists(folder.filePath() + "/" + kFaceDetectorModel));
    EXPECT_TRUE(QFile::exists(folder.filePath() + "/" + kFaceRecognizerModel));
    engine.hold(false);

    ASSERT_TRUE(await(first));
    ASSERT_EQ(await(first)->size(), 1u);
    // The photo is one flat colour of 50, 60, 70, so the fake's embedding shows that the pixels of
    // this request reached the engine with their channels in BGR order.
    EXPECT_EQ(await(first)->front().embedding, (std::vector<double>{51, 61, 71, 51}));  // BGR + 1
    EXPECT_EQ(errorOf(bad), kFaceImageNotAnalyzed);                                     // only that request fails
    EXPECT_TRUE(await(third));
    EXPECT_TRUE(modelFolders().isEmpty());
    // Three requests shared a single load.
    EXPECT_EQ(engine.state->loads, 1);
}

TEST_F(FaceAnalyzerTest, CloseDuringStartFailsAtOnce_AndLeavesNoFolder)
{
    engine.hold(true);
    auto analyzer = makeAnalyzer();
    auto waiting = analyzer->detect(photo);
    engine.waitForLoads(1);
    // Taken before close() so that the worker can still be waited for afterwards.
    auto worker = analyzer->worker();
    analyzer->close();
    // No waiting for the worker: the request fails now.
    ASSERT_TRUE(waiting.isReady());
    EXPECT_EQ(errorOf(waiting), kFaceReviewClosed);
    // The folder is gone while the worker is still held in its load, so close() removes it without
    // waiting for the load to end.
    EXPECT_TRUE(modelFolders().isEmpty());
    EXPECT_EQ(errorOf(analyzer->detect(photo)), kFaceReviewClosed);
    // Without this the worker would stay blocked in its load and the wait below would run out.
    engine.hold(false);
    EXPECT_TRUE(worker->waitFinished(5000));  // the worker ends by itself
    bntest::drainEvents();
}

TEST_F(FaceAnalyzerTest, CloseFailsOpenRequests)
{
    auto analyzer = makeAnalyzer();
    // Waits for a finished answer first, so the next request goes to a running worker and not to
    // one that is starting.
    ASSERT_TRUE(await(analyzer->detect(photo)));
    auto open = analyzer->detect(photo);
    analyzer->close();
    EXPECT_EQ(errorOf(open), kFaceReviewClosed);
    bntest::drainEvents();  // the worker's late reply is dropped
    EXPECT_EQ(errorOf(open), kFaceReviewClosed);
}

TEST_F(FaceAnalyzerTest, ModelsThatCannotLoadFailTheStart_AndTheNextDetectRetries)
{
    engine.state->fail = true;
    auto analyzer = makeAnalyzer();
    auto first = analyzer->detect(photo);
    auto second = analyzer->detect(photo);
    EXPECT_EQ(errorOf(first), kFaceModelsCouldNotLoad);
    EXPECT_EQ(errorOf(second), kFaceModelsCouldNotLoad);  // both waited on the same start
    EXPECT_TRUE(modelFolders().isEmpty());
    EXPECT_EQ(engine.state->loads, 1);

    engine.state->fail = false;
    EXPECT_TRUE(await(analyzer->detect(photo)));
    // A failed start is not remembered: the next request starts again and loads a second time.
    EXPECT_EQ(engine.state->loads, 2);
}

TEST_F(FaceAnalyzerTest, MissingModelAssetFailsBeforeAnyWorker)
{
    assets->files.remove(kFaceModelFolder + kFaceRecognizerModel);
    auto analyzer = makeAnalyzer();
    // The error names the missing file, and the checks below show that it came before any worker
    // existed or any folder was left.
    const QString error = errorOf(analyzer->detect(photo));
    EXPECT_TRUE(error.contains(kFaceRecognizerModel)) << error.toStdString();
    EXPECT_EQ(engine.state->loads, 0);
    EXPECT_EQ(analyzer->worker(), nullptr);
    EXPECT_TRUE(modelFolders().isEmpty());
}

TEST_F(FaceAnalyzerTest, SilentWorkerTimesOut_IsEnded_AndARetryWorks)
{
    engine.hold(true);
    auto analyzer = makeAnalyzer(std::chrono::milliseconds(50));
    auto waiting = analyzer->detect(photo);
    engine.waitForLoads(1);
    // Taken while the start is still pending, so that the end of this very worker can be checked
    // after the time-out.
    auto silent = analyzer->worker();
    const QString error = errorOf(waiting);
    EXPECT_TRUE(error.contains("in time")) << error.toStdString();
    EXPECT_TRUE(modelFolders().isEmpty());
    engine.hold(false);
    EXPECT_TRUE(silent->waitFinished(5000));  // the late worker was told to end
    bntest::drainEvents();

    // A second analyzer with the default limit makes the retry, so the 50 ms do not apply to it;
    // it shares the engine, which is no longer held.
    auto retried = makeAnalyzer();
    EXPECT_TRUE(await(retried->detect(photo)));
}

TEST_F(FaceAnalyzerTest, DestroyingTheAnalyzerEndsItsWorker)
{
    auto analyzer = makeAnalyzer();
    ASSERT_TRUE(await(analyzer->detect(photo)));
    auto worker = analyzer->worker();
    auto open = analyzer->detect(photo);
    // The future outlives the analyzer and still gets an answer: destroying the analyzer fails its
    // open requests just as close() does.
    analyzer.reset();
    EXPECT_EQ(errorOf(open), kFaceReviewClosed);
    EXPECT_TRUE(worker->waitFinished(5000));
    bntest::drainEvents();
}

TEST(FaceAnalyzerProviderTest, InvalidatingClosesTheAnalyzer_AndTheNextWatchGetsAFreshOne)
{
    ProviderContainer container({assetBundleProvider.overrideWithValue(bntest::modelAssets())});
    // The subscription keeps the provider in use, so the analyzer read next is not disposed of
    // between the calls.
    auto keep = container.listen(faceAnalyzerProvider, [](const auto&) {});
    const auto first = container.read(faceAnalyzerProvider);
    container.invalidate(faceAnalyzerProvider);
    const auto second = container.read(faceAnalyzerProvider);
    ASSERT_NE(first, second);
    // "x" is no image, but the answer is the closed error and is there at once: a closed analyzer
    // refuses before it looks at the bytes.
    const auto closed = first->detect("x");
    ASSERT_TRUE(closed.isReady());
    EXPECT_EQ(closed.result()->error().message, kFaceReviewClosed);
    keep.cancel();
    bntest::drainEvents();  // auto-dispose: nothing watches it any more
    const auto late = second->detect("x");
    ASSERT_TRUE(late.isReady());
    EXPECT_EQ(late.result()->error().message, kFaceReviewClosed);
}

}  // namespace
