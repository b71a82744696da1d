#pragma once
// The real face engine: YuNet detection (our decoding over cv::dnn) and the
// SFace recogniser through cv::FaceRecognizerSF (alignment and features).
#include <memory>
#include <opencv2/objdetect.hpp>

#include "app/face_engine/FaceEngine.h"
#include "app/face_engine/YuNetDetector.h"

namespace bn {

class OpenCvFaceEngine final : public FaceEngine {
public:
    // Throws when either model cannot be loaded.
    explicit OpenCvFaceEngine(const FaceModelPaths& paths);

    cv::Mat detect(const cv::Mat& image) override;
    cv::Mat alignCrop(const cv::Mat& image, const cv::Mat& face) override;
    cv::Mat feature(const cv::Mat& crop) override;

    // The factory the analyzer uses by default.
    static std::unique_ptr<FaceEngine> load(const FaceModelPaths& paths);

private:
    YuNetDetector detector_;
    cv::Ptr<cv::FaceRecognizerSF> recognizer_;
};

}  // namespace bn
