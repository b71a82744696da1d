/*
 * Joins the face detector and OpenCV's face recogniser behind one engine; a face goes through
 * detect, then alignCrop, then feature.
 */
#include "app/features/people/data/OpenCvFaceEngine.h"

#include <stdexcept>

namespace bn {

OpenCvFaceEngine::OpenCvFaceEngine(const FaceModelPaths& paths)
    : detector_(paths.detector),
      recognizer_(cv::FaceRecognizerSF::create(paths.recognizer.toStdString(), ""))
{
    // Throwing here means that an engine which exists has its recogniser, so the other methods use
    // it unchecked.
    if (!recognizer_)
        throw std::runtime_error("recogniser did not load");
}

cv::Mat OpenCvFaceEngine::detect(const cv::Mat& image) { return detector_.detect(image); }

cv::Mat OpenCvFaceEngine::alignCrop(const cv::Mat& image, const cv::Mat& face)
{
    cv::Mat crop;
    recognizer_->alignCrop(image, face, crop);
    return crop;
}

cv::Mat OpenCvFaceEngine::feature(const cv::Mat& crop)
{
    cv::Mat features;
    recognizer_->feature(crop, features);
    // The clone has its own storage, independent of any buffer the recogniser may reuse.
    return features.clone();
}

std::unique_ptr<FaceEngine> OpenCvFaceEngine::load(const FaceModelPaths& paths)
{
    return std::make_unique<OpenCvFaceEngine>(paths);
}

}  // namespace bn
