#pragma once
// The face models as the worker uses them: detection on a 640 x 640 image,
// alignment of one detected face and its feature vector. The worker owns its
// engine; no OpenCV object ever reaches the UI thread. Tests give a fake.
#include <QString>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>

#include "app/features/people/data/FacePipeline.h"

namespace bn {

// The size of the image the detector sees.
inline constexpr int kFaceInputSize = 640;

class FaceEngine {
public:
    virtual ~FaceEngine() = default;
    // Detections as rows of 15 floats: box x, y, width, height, five
    // landmark pairs (right eye, left eye, nose tip, mouth corners), score.
    virtual cv::Mat detect(const cv::Mat& image) = 0;
    // The aligned face crop for one detection row.
    virtual cv::Mat alignCrop(const cv::Mat& image, const cv::Mat& face) = 0;
    // The feature matrix of an aligned crop (row 0 is the embedding).
    virtual cv::Mat feature(const cv::Mat& crop) = 0;
};

// Loads the models; runs on the worker thread. Null or an exception means
// the models could not load.
using FaceEngineFactory = std::function<std::unique_ptr<FaceEngine>(const FaceModelPaths& paths)>;

}  // namespace bn
