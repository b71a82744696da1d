// One photo through the worker's steps: fitting into the detector's input,
// the limits on detections, bad and huge images, and face similarity.
#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <cmath>
#include <limits>

#include "app/features/people/application/FaceSimilarity.h"
#include "app/features/people/data/FacePhoto.h"
#include "tests/app/face_fixture.h"

using namespace bn;

namespace {

// The shorter side is scaled by 640 / longer side, rounded to the nearest pixel and kept at 1 or
// more. Photos smaller than the input are enlarged by the same rule: 100 x 50 is scaled by 6.4 to
// 640 x 320.
TEST(FacePhotoTest, FittedSizeMakesTheLongerSide640)
{
    struct Case {
        int w, h, fw, fh;
    };
    const Case cases[] = {
        {4000, 3000, 640, 480}, {3000, 4000, 480, 640},
        {100, 50, 640, 320},    {6400, 4, 640, 1},      // 0.4 rounds to 0, raised to 1
        {640, 640, 640, 640},   {1001, 999, 640, 639},  // 638.72 rounds up
        {1280, 1, 640, 1},      {3, 2, 640, 427},       // 426.67
        {5, 2, 640, 256},       {1600, 500, 640, 200},
    };
    for (const auto& c : cases) {
        const cv::Size size = fittedSize(c.w, c.h);
        EXPECT_EQ(size, cv::Size(c.fw, c.fh)) << c.w << "x" << c.h;
    }
}

TEST(FacePhotoTest, PadsBlackAtTheBottomAndRightOnly)
{
    // cv::Mat takes rows before columns, so this is 400 wide and 300 high; the factor 1.6 makes it
    // 640 x 480. One flat colour lets the pixel checks below be exact, since resizing cannot blend
    // it with another.
    const cv::Mat photo(300, 400, CV_8UC3, cv::Scalar(200, 150, 100));  // becomes 640 x 480
    const cv::Mat padded = fitForDetection(photo);
    ASSERT_EQ(padded.size(), cv::Size(640, 640));
    EXPECT_EQ(padded.at<cv::Vec3b>(0, 0), cv::Vec3b(200, 150, 100));
    EXPECT_EQ(padded.at<cv::Vec3b>(479, 639), cv::Vec3b(200, 150, 100));
    EXPECT_EQ(padded.at<cv::Vec3b>(480, 0), cv::Vec3b(0, 0, 0));  // 160 black rows below
    // countNonZero accepts one channel only, so reshape(1) lays the three colour channels out side
    // by side first.
    EXPECT_EQ(cv::countNonZero(padded.rowRange(480, 640).reshape(1)), 0);

    // 6400 x 4 shrinks to a single row of 640 pixels, so row 0 is picture and row 1 is already
    // border.
    const cv::Mat strip(4, 6400, CV_8UC3, cv::Scalar(9, 9, 9));
    const cv::Mat fitted = fitForDetection(strip);
    EXPECT_EQ(fitted.at<cv::Vec3b>(0, 639), cv::Vec3b(9, 9, 9));
    EXPECT_EQ(fitted.at<cv::Vec3b>(1, 0), cv::Vec3b(0, 0, 0));
}

// The CRC-32 of PNG chunks.
quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        // The cast keeps a byte of 0x80 or more from being sign-extended into the upper 24 bits
        // where char is signed.
        crc ^= quint8(byte);
        // Bits are taken lowest first. 0 - (crc & 1) is all ones when that bit is set and 0
        // otherwise, so the polynomial is mixed in without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A small PNG whose header claims `side` x `side` pixels.
QByteArray pngClaiming(quint32 side)
{
    QByteArray png;
    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(Qt::white);
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(small);
    // Width and height stand at bytes 16 and 20, after the 8-byte signature and the chunk's length
    // and type, highest byte first: 30000 is written as 00 00 75 30. The pixel data still
    // describes 8 x 8.
    for (int at : {16, 20}) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((side >> (24 - 8 * i)) & 0xff);
    }
    // Must follow the size change: the checksum covers those bytes, and a stale one could get the
    // file refused for a damaged header instead of its size.
    const quint32 crc = crc32(png.mid(12, 17));  // "IHDR" and its 13 bytes
    for (int i = 0; i < 4; ++i)
        png[29 + i] = char((crc >> (24 - 8 * i)) & 0xff);
    return png;
}

class AnalyzePhotoTest : public ::testing::Test {
protected:
    QByteArray photo = bntest::encode(cv::Mat(240, 320, CV_8UC3, cv::Scalar(10, 20, 30)));
};

TEST_F(AnalyzePhotoTest, KeepsAtMost30_AndDropsSmallDetections)
{
    // Starting with 0 rows but 15 columns lets push_back append whole detection rows.
    cv::Mat rows(0, 15, CV_32F);
    for (int i = 0; i < 40; ++i) {
        // Every fifth detection is too narrow, every seventh too low.
        const float w = i % 5 == 0 ? 17.9f : 18.f;
        const float h = i % 7 == 0 ? 17.f : 40.f;
        rows.push_back(bntest::detectionRow(float(i * 10), float(i), w, h));
    }
    bntest::FakeFaceEngine engine(rows);
    const auto faces = analyzePhoto(engine, photo);
    ASSERT_TRUE(faces);
    // The limit counts rows before the size check. Of the first 30, ten are too small (six by
    // width, five by height, row 0 by both), which leaves 20; filtering all 40 first would leave
    // 28.
    int expected = 0;
    for (int i = 0; i < 30; ++i)
        expected += (i % 5 != 0 && i % 7 != 0) ? 1 : 0;
    EXPECT_EQ(int(faces->size()), expected);
    for (const auto& face : *faces) {
        EXPECT_TRUE(face.thumbnail.startsWith("\xff\xd8"));  // JPEG
        EXPECT_EQ(face.embedding.size(), 4u);
    }
}

// Finding nobody is a success with an empty list, distinct from a photo that could not be
// analysed.
TEST_F(AnalyzePhotoTest, NoDetectionsIsAnEmptyList)
{
    bntest::FakeFaceEngine engine(cv::Mat(0, 15, CV_32F));
    const auto faces = analyzePhoto(engine, photo);
    ASSERT_TRUE(faces);
    EXPECT_TRUE(faces->empty());
}

TEST_F(AnalyzePhotoTest, BadPhotosFail)
{
    // The engine offers one face of usable size, so a bad photo that got past decoding would yield
    // a result and be noticed.
    bntest::FakeFaceEngine engine(bntest::detectionRow(10, 10, 40, 40));
    // A PNG header that claims 30000 x 30000 pixels: refused before decoding.
    const QByteArray huge = pngClaiming(30000);
    {
        QByteArray copy = huge;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        ASSERT_EQ(QImageReader(&buffer).size(), QSize(30000, 30000));  // the header itself is sound
    }
    // 40 bytes hold the PNG signature and the whole header chunk (33 bytes) but no pixel data, so
    // the truncated case still looks like a PNG at its start.
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("not an image at all")},
        {"truncated", photo.left(40)},
        {"huge", huge},
    };
    for (const auto& [what, bytes] : cases)
        EXPECT_FALSE(analyzePhoto(engine, bytes)) << what;
}

TEST_F(AnalyzePhotoTest, EngineFailureFailsThePhoto)
{
    // detect returns a usable face so that control reaches alignCrop, whose exception must come
    // back as a failed result and not escape analyzePhoto.
    class Throwing final : public FaceEngine {
        cv::Mat detect(const cv::Mat&) override { return bntest::detectionRow(1, 1, 50, 50); }
        cv::Mat alignCrop(const cv::Mat&, const cv::Mat&) override { throw cv::Exception(); }
        cv::Mat feature(const cv::Mat&) override { return {}; }
    } engine;
    EXPECT_FALSE(analyzePhoto(engine, photo));
}

TEST(FaceSimilarityTest, Table)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<double> a, b;
        double expected;
    };
    // Vectors that cannot be compared (unequal lengths, empty, or of zero length) give -1, the
    // same as opposite ones. Scaling does not matter: {1, 2, 3} and {2, 4, 6} give 28 / (sqrt(14)
    // * sqrt(56)) = 1.
    const Case cases[] = {
        {"equal", {1, 2, 3}, {1, 2, 3}, 1},           {"scaled", {1, 2, 3}, {2, 4, 6}, 1},
        {"opposite", {1, -2}, {-1, 2}, -1},           {"orthogonal", {1, 0}, {0, 5}, 0},
        {"different lengths", {1, 2}, {1, 2, 3}, -1}, {"empty", {}, {}, -1},
        {"zero vector", {0, 0}, {1, 1}, -1},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(faceSimilarity(c.a, c.b), c.expected, 1e-12) << c.what;
    // NaN is passed on, not turned into -1. Callers must therefore test with >=, which is false
    // for NaN; a negated < would count it as a match.
    EXPECT_TRUE(std::isnan(faceSimilarity({nan, 1}, {1, 1})));
    EXPECT_FALSE(faceSimilarity({nan, 1}, {1, 1}) >= 0.45);
}

}  // namespace
