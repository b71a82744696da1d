/*
 * Turns one encoded photo into a list of faces in two steps. preparePhoto checks the size in the
 * header, decodes the image and pads it; analyzePrepared runs the engine on it and gives each kept
 * face a JPEG crop and an embedding. Only the second step touches the engine, so photos can be
 * prepared on other threads. Both catch every exception and answer nullopt, while an empty list
 * means that no face was kept.
 */
#include "app/features/people/data/FacePhoto.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace bn {

namespace {

// The photo's size from its header, without decoding it; invalid when unknown.
QSize headerSize(const QByteArray& encoded)
{
    QByteArray view = QByteArray::fromRawData(encoded.constData(), encoded.size());
    QBuffer buffer(&view);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).size();
}

// A JPEG large enough is decoded at a half, a quarter or an eighth of its
// size (the decoder skips the detail), as long as its longer side stays at
// least the detector's input: the photo is scaled down to that anyway.
int decodeFlags(const QByteArray& encoded, const QSize& size)
{
    const bool jpeg = encoded.startsWith("\xFF\xD8");
    if (!jpeg || !size.isValid())
        return cv::IMREAD_COLOR;
    const int side = std::max(size.width(), size.height());
    // The strongest reduction is tried first. With an input of 640, a longer side of 4000 gives
    // 500 at an eighth, which is too small, and 1000 at a quarter, which is used.
    if (side / 8 >= kFaceInputSize)
        return cv::IMREAD_REDUCED_COLOR_8;
    if (side / 4 >= kFaceInputSize)
        return cv::IMREAD_REDUCED_COLOR_4;
    if (side / 2 >= kFaceInputSize)
        return cv::IMREAD_REDUCED_COLOR_2;
    return cv::IMREAD_COLOR;
}

cv::Mat decode(const QByteArray& encoded)
{
    if (encoded.isEmpty())
        return {};
    const QSize size = headerSize(encoded);
    // Multiplied as qint64, since the product of two int sides can overflow int. 16384 x 16384 is
    // exactly the limit and still passes.
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPhotoPixels)
        return {};
    // A view of the caller's bytes: imdecode only reads them.
    const cv::Mat bytes(1, static_cast<int>(encoded.size()), CV_8U, const_cast<char*>(encoded.constData()));
    return cv::imdecode(bytes, decodeFlags(encoded, size));
}

std::vector<double> embeddingOf(const cv::Mat& features)
{
    cv::Mat row;
    features.row(0).convertTo(row, CV_64F);
    return std::vector<double>(row.ptr<double>(), row.ptr<double>() + row.cols);
}

}  // namespace

cv::Size fittedSize(int width, int height)
{
    const double scale = double(kFaceInputSize) / std::max(width, height);
    // 4000 x 3000 becomes 640 x 480. A 10000 x 1 strip would round to a height of 0, which
    // cv::resize refuses, hence the minimum of 1.
    return {static_cast<int>(std::max(1L, std::lround(width * scale))),
            static_cast<int>(std::max(1L, std::lround(height * scale)))};
}

cv::Mat fitForDetection(const cv::Mat& photo)
{
    const cv::Size size = fittedSize(photo.cols, photo.rows);
    cv::Mat scaled;
    cv::resize(photo, scaled, size, 0, 0, cv::INTER_LINEAR);
    cv::Mat padded;
    cv::copyMakeBorder(scaled, padded, 0, kFaceInputSize - size.height, 0, kFaceInputSize - size.width,
                       cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0));
    return padded;
}

std::optional<cv::Mat> preparePhoto(const QByteArray& encoded)
{
    try {
        const cv::Mat photo = decode(encoded);
        if (photo.empty())
            return std::nullopt;
        return fitForDetection(photo);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::vector<DetectedFace>> analyzePrepared(FaceEngine& engine, const cv::Mat& padded)
{
    try {
        const cv::Mat detections = engine.detect(padded);
        std::vector<DetectedFace> faces;
        // The cap comes before the size filter, so detections dropped as too small count towards
        // the 30.
        const int count = std::min(detections.rows, kMaxFacesPerPhoto);
        for (int i = 0; i < count; ++i) {
            const cv::Mat row = detections.row(i);
            if (row.at<float>(0, 2) < kMinFaceSide || row.at<float>(0, 3) < kMinFaceSide)
                continue;
            const cv::Mat crop = engine.alignCrop(padded, row);
            std::vector<double> embedding = embeddingOf(engine.feature(crop));
            std::vector<uchar> jpeg;
            if (!cv::imencode(".jpg", crop, jpeg))
                continue;
            // The QByteArray copies the bytes, as `jpeg` is gone after this round.
            faces.push_back(
                {QByteArray(reinterpret_cast<const char*>(jpeg.data()), qsizetype(jpeg.size())), std::move(embedding)});
        }
        return faces;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::vector<DetectedFace>> analyzePhoto(FaceEngine& engine, const QByteArray& encoded)
{
    const std::optional<cv::Mat> padded = preparePhoto(encoded);
    if (!padded)
        return std::nullopt;
    return analyzePrepared(engine, *padded);
}

}  // namespace bn
