#pragma once
// What the worker does with one photo: decode it, fit it into the
// detector's 640 x 640 input, detect, align, describe and encode the faces.
#include <QByteArray>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "app/features/people/application/DetectedFace.h"
#include "app/features/people/data/FaceEngine.h"

namespace bn {

// At most this many detections of one photo are described.
inline constexpr int kMaxFacesPerPhoto = 30;
// Detections narrower or lower than this (in input pixels) are dropped.
inline constexpr float kMinFaceSide = 18.f;
// Photos with more pixels than this are refused before decoding (about 16k x 16k).
inline constexpr qint64 kMaxPhotoPixels = qint64(1) << 28;

// The size of a `width` x `height` photo scaled so its longer side is 640
// (smaller photos grow), each side rounded half away from zero, at least 1.
cv::Size fittedSize(int width, int height);
// The photo scaled to fittedSize (bilinear) with a black border at the bottom
// and the right up to 640 x 640, so face coordinates are those of the scaled photo.
cv::Mat fitForDetection(const cv::Mat& photo);

// The encoded photo decoded and fitted for detection, or nullopt when it is
// not an image or too large. Needs no engine, so it can run beside one.
// Never throws.
std::optional<cv::Mat> preparePhoto(const QByteArray& encoded);
// The faces of a prepared photo in detection order (possibly none), or
// nullopt on a failure in detection, alignment or features. A face whose
// JPEG encoding fails is left out. Never throws.
std::optional<std::vector<DetectedFace>> analyzePrepared(FaceEngine& engine, const cv::Mat& padded);
// Both steps: the faces of one encoded photo, or nullopt when it cannot be analysed.
std::optional<std::vector<DetectedFace>> analyzePhoto(FaceEngine& engine, const QByteArray& encoded);

}  // namespace bn
