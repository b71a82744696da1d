#include "app/face_engine/FacePhoto.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace bn {

namespace {

// A JPEG large enough is decoded at a half, a quarter or an eighth of its
// size (the decoder skips the detail), as long as its longer side stays at
// least the detector's input: the photo is scaled down to that anyway. Qt's
// reader leaves the reduction to the decoder only when both sides divide
// evenly (otherwise it decodes in full and resamples), so other sizes are
// decoded in full. An invalid size means the full size.
QSize reducedSize(const QByteArray& format, const QSize& size)
{
    if (format != "jpeg" || !size.isValid())
        return {};
    const int side = std::max(size.width(), size.height());
    for (const int factor : {8, 4, 2})
        if (side / factor >= kFaceInputSize && size.width() % factor == 0 && size.height() % factor == 0)
            return size / factor;
    return {};
}

// The photo as 8-bit BGR, turned as its orientation tag says; empty when the
// bytes are not an image, the image is too large, or the reader refuses it
// (Qt's reader also keeps every decode under its allocation limit).
cv::Mat decode(const QByteArray& encoded)
{
    if (encoded.isEmpty())
        return {};
    QByteArray view = QByteArray::fromRawData(encoded.constData(), encoded.size());
    QBuffer buffer(&view);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPhotoPixels)
        return {};
    if (const QSize reduced = reducedSize(reader.format(), size); reduced.isValid())
        reader.setScaledSize(reduced);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    image.convertTo(QImage::Format_BGR888);
    if (image.isNull())
        return {};
    const cv::Mat pixels(image.height(), image.width(), CV_8UC3, image.bits(), std::size_t(image.bytesPerLine()));
    return pixels.clone();
}

// The crop as a JPEG at the quality OpenCV's encoder uses by default.
QByteArray encodeJpeg(const cv::Mat& crop)
{
    cv::Mat bgr;
    if (crop.type() == CV_8UC3)
        bgr = crop;
    else if (crop.type() == CV_8UC1)
        cv::cvtColor(crop, bgr, cv::COLOR_GRAY2BGR);
    else
        return {};
    if (!bgr.isContinuous())
        bgr = bgr.clone();
    const QImage image(bgr.data, bgr.cols, bgr.rows, int(bgr.step), QImage::Format_BGR888);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 95))
        return {};
    return jpeg;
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
        const int count = std::min(detections.rows, kMaxFacesPerPhoto);
        for (int i = 0; i < count; ++i) {
            const cv::Mat row = detections.row(i);
            if (row.at<float>(0, 2) < kMinFaceSide || row.at<float>(0, 3) < kMinFaceSide)
                continue;
            const cv::Mat crop = engine.alignCrop(padded, row);
            std::vector<double> embedding = embeddingOf(engine.feature(crop));
            QByteArray jpeg = encodeJpeg(crop);
            if (jpeg.isEmpty())
                continue;
            faces.push_back({std::move(jpeg), std::move(embedding)});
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
