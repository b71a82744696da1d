// The face pipeline end to end with the real YuNet detector (our decoding
// over cv::dnn) and the stand-in recogniser: a photo with two known faces, a
// photo without faces, and models that cannot load.
#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app/features/people/application/FaceSimilarity.h"
#include "app/features/people/data/FacePhoto.h"
#include "app/features/people/data/OpenCvFaceAnalyzer.h"
#include "app/features/people/data/OpenCvFaceEngine.h"
#include "app/features/people/data/YuNetDetector.h"
#include "tests/app/face_fixture.h"
#include "tests/support/TestSupport.h"

using namespace bn;

namespace {

using Faces = std::vector<DetectedFace>;

cv::Mat twoFacesInput()
{
    const cv::Mat photo = cv::imread(bntest::twoFacesPhotoPath().toStdString(), cv::IMREAD_COLOR);
    EXPECT_EQ(photo.size(), cv::Size(512, 256));
    return fitForDetection(photo);  // 640 x 320 plus the border
}

TEST(YuNetDetectorTest, FindsBothKnownFaces)
{
    YuNetDetector detector(bntest::detectorModelPath());
    const cv::Mat faces = detector.detect(twoFacesInput());
    ASSERT_EQ(faces.rows, 2);
    ASSERT_EQ(faces.cols, 15);
    // The portrait's face is about 55 x 67 px with its centre near x 140, y 75
    // of the scaled photo; the mirror image's near x 500.
    std::vector<float> centres;
    for (int i = 0; i < faces.rows; ++i) {
        const float* f = faces.ptr<float>(i);
        EXPECT_GE(f[14], 0.9f);
        EXPECT_NEAR(f[1] + f[3] / 2, 75, 10);
        EXPECT_NEAR(f[2], 55, 12);
        EXPECT_NEAR(f[3], 67, 12);
        // Landmarks inside the box, the eyes above the mouth.
        for (int n = 0; n < 5; ++n) {
            EXPECT_GT(f[4 + 2 * n], f[0]);
            EXPECT_LT(f[4 + 2 * n], f[0] + f[2]);
        }
        EXPECT_LT(f[5], f[11]);
        centres.push_back(f[0] + f[2] / 2);
    }
    std::sort(centres.begin(), centres.end());
    EXPECT_NEAR(centres[0], 140, 10);
    EXPECT_NEAR(centres[0] + centres[1], 640, 10);  // mirror images
}

// Large JPEGs decode at a fraction of their size; whatever the size and
// format, the prepared photo is the same picture and both faces are found in
// the same places.
TEST(YuNetDetectorTest, LargePhotosPrepareToTheSameFaces)
{
    YuNetDetector detector(bntest::detectorModelPath());
    const cv::Mat original = cv::imread(bntest::twoFacesPhotoPath().toStdString(), cv::IMREAD_COLOR);
    const struct {
        int side;
        const char* format;
    } cases[] = {{1280, ".jpg"}, {2560, ".jpg"}, {5200, ".jpg"}, {2560, ".png"}, {700, ".jpg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + c.format);
        cv::Mat scaled;
        cv::resize(original, scaled, cv::Size(c.side, c.side / 2), 0, 0, cv::INTER_CUBIC);
        std::vector<uchar> bytes;
        ASSERT_TRUE(cv::imencode(c.format, scaled, bytes));
        const auto prepared =
            preparePhoto(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
        ASSERT_TRUE(prepared);
        ASSERT_EQ(prepared->size(), cv::Size(640, 640));
        const cv::Mat faces = detector.detect(*prepared);
        ASSERT_EQ(faces.rows, 2);
        std::vector<float> centres;
        for (int i = 0; i < faces.rows; ++i) {
            const float* f = faces.ptr<float>(i);
            EXPECT_NEAR(f[1] + f[3] / 2, 75, 10);
            centres.push_back(f[0] + f[2] / 2);
        }
        std::sort(centres.begin(), centres.end());
        EXPECT_NEAR(centres[0], 140, 10);
        EXPECT_NEAR(centres[0] + centres[1], 640, 10);
    }
}

TEST(YuNetDetectorTest, DecodeFollowsTheGrid)
{
    // One confident cell at stride 16, row 3, column 5 with known offsets.
    std::vector<cv::Mat> outputs;
    const int widths[] = {1, 1, 4, 10};
    for (int kind = 0; kind < 4; ++kind) {
        for (int stride : {8, 16, 32}) {
            const int cells = (640 / stride) * (640 / stride);
            outputs.push_back(cv::Mat::zeros(cells, widths[kind], CV_32F));
        }
    }
    const int cell = 3 * 40 + 5;
    outputs[1].at<float>(cell) = 1.5f;   // cls, clamped to 1
    outputs[4].at<float>(cell) = 0.81f;  // obj: score sqrt(0.81) = 0.9
    outputs[7].at<float>(cell, 0) = 0.5f;
    outputs[7].at<float>(cell, 1) = 0.25f;
    outputs[7].at<float>(cell, 2) = std::log(2.f);
    outputs[7].at<float>(cell, 3) = 0.f;
    outputs[10].at<float>(cell, 0) = 1.f;   // first landmark x offset
    outputs[10].at<float>(cell, 9) = -1.f;  // last landmark y offset
    const cv::Mat faces = YuNetDetector::decode(outputs, 640, {});
    ASSERT_EQ(faces.rows, 1);
    const float* f = faces.ptr<float>(0);
    // centre (5.5, 3.25) * 16 = (88, 52); size (32, 16)
    EXPECT_FLOAT_EQ(f[0], 72);
    EXPECT_FLOAT_EQ(f[1], 44);
    EXPECT_FLOAT_EQ(f[2], 32);
    EXPECT_FLOAT_EQ(f[3], 16);
    EXPECT_FLOAT_EQ(f[4], 96);   // (1 + 5) * 16
    EXPECT_FLOAT_EQ(f[5], 48);   // (0 + 3) * 16
    EXPECT_FLOAT_EQ(f[13], 32);  // (-1 + 3) * 16
    EXPECT_NEAR(f[14], 0.9f, 1e-6);
    // Just below the threshold: nothing.
    outputs[4].at<float>(cell) = 0.8f;
    EXPECT_EQ(YuNetDetector::decode(outputs, 640, {}).rows, 0);
}

class FacePipelineTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    std::shared_ptr<bntest::FileAssets> assets = bntest::modelAssets();
    std::unique_ptr<OpenCvFaceAnalyzer> analyzer = std::make_unique<OpenCvFaceAnalyzer>(
        assets, OpenCvFaceAnalyzer::Options{{}, std::chrono::seconds(60), temp.path()});

    const Result<Faces>& detect(const QByteArray& bytes)
    {
        futures.push_back(analyzer->detect(bytes));
        const auto& future = futures.back();
        EXPECT_TRUE(bntest::spinUntil([&] { return future.isReady(); }, 60000));
        return *future.result();
    }
    std::vector<Future<Faces>> futures;
};

TEST_F(FacePipelineTest, TwoFacesEndToEnd)
{
    const auto& faces = detect(bntest::readAll(bntest::twoFacesPhotoPath()));
    ASSERT_TRUE(faces) << faces.error().message.toStdString();
    ASSERT_EQ(faces->size(), 2u);
    for (const auto& face : *faces) {
        const cv::Mat bytes(1, int(face.thumbnail.size()), CV_8U, const_cast<char*>(face.thumbnail.data()));
        const cv::Mat thumbnail = cv::imdecode(bytes, cv::IMREAD_COLOR);
        EXPECT_EQ(thumbnail.size(), cv::Size(112, 112));  // the aligned crop
        EXPECT_EQ(face.embedding.size(), 128u);
    }
    // The same face found twice (mirrored) describes alike under the stand-in.
    EXPECT_GT(faceSimilarity((*faces)[0].embedding, (*faces)[1].embedding), 0.45);
    EXPECT_NEAR(faceSimilarity((*faces)[0].embedding, (*faces)[0].embedding), 1.0, 1e-9);
}

TEST_F(FacePipelineTest, PhotoWithoutFaces_AndNotAnImage)
{
    cv::Mat gradient(480, 640, CV_8UC3);
    for (int y = 0; y < gradient.rows; ++y)
        gradient.row(y).setTo(cv::Scalar(y / 2, 128, 255 - y / 2));
    const auto& none = detect(bntest::encode(gradient, ".jpg"));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    const auto& bad = detect("GIF89a but not really");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message, kFaceImageNotAnalyzed);
}

TEST_F(FacePipelineTest, UnloadableModelsFailTheStart)
{
    QFile broken(temp.filePath("broken.onnx"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("this is not a network");
    broken.close();
    for (const QString& model : {kFaceDetectorModel, kFaceRecognizerModel}) {
        auto bundle = bntest::modelAssets();
        bundle->files[kFaceModelFolder + model] = broken.fileName();
        OpenCvFaceAnalyzer broke(bundle, OpenCvFaceAnalyzer::Options{{}, std::chrono::seconds(60), temp.path()});
        auto future = broke.detect(bntest::readAll(bntest::twoFacesPhotoPath()));
        ASSERT_TRUE(bntest::spinUntil([&] { return future.isReady(); }, 60000));
        ASSERT_FALSE(*future.result());
        EXPECT_EQ(future.result()->error().message, kFaceModelsCouldNotLoad) << model.toStdString();
    }
    // The recogniser file itself absent from the assets (as on these machines).
    auto bundle = bntest::modelAssets();
    bundle->files.remove(kFaceModelFolder + kFaceRecognizerModel);
    OpenCvFaceAnalyzer absent(bundle, OpenCvFaceAnalyzer::Options{{}, std::chrono::seconds(60), temp.path()});
    auto future = absent.detect(bntest::readAll(bntest::twoFacesPhotoPath()));
    ASSERT_TRUE(bntest::spinUntil([&] { return future.isReady(); }));
    ASSERT_FALSE(*future.result());
    EXPECT_TRUE(future.result()->error().message.contains("missing"));
}

}  // namespace
