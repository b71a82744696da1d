#pragma once
// The YuNet face detector (2023mar release) over cv::dnn::Net, with our own
// decoding of its outputs: OpenCV 4.6's FaceDetectorYN cannot run this
// release (it fails inside detect), while the network itself runs.
//
// The network gives, for strides 8, 16 and 32 on a 640 x 640 input, one row
// per grid cell of class and objectness scores, a box (centre offset and log
// size, in strides) and five landmarks (offsets in strides). The decoding is
// the one of FaceDetectorYN in later OpenCV releases: score =
// sqrt(clamp(cls) * clamp(obj)), then non-maximum suppression.
#include <QString>
#include <opencv2/dnn.hpp>
#include <vector>

namespace bn {

struct YuNetSettings {
    float scoreThreshold = 0.9f;
    float nmsThreshold = 0.3f;
    int topK = 100;
};

class YuNetDetector {
public:
    // Loads the network and checks it on a blank image; throws cv::Exception
    // or std::runtime_error when the file is not a usable YuNet model.
    explicit YuNetDetector(const QString& modelPath, YuNetSettings settings = {});

    // Rows of 15 floats (FaceEngine::detect) for a 640 x 640 BGR image.
    cv::Mat detect(const cv::Mat& image);
    // The raw network outputs for a 640 x 640 BGR image, in decode order.
    std::vector<cv::Mat> forward(const cv::Mat& image);

    // Turns the twelve outputs (cls, obj, bbox, kps for strides 8, 16, 32)
    // into detection rows, best first after suppression.
    static cv::Mat decode(const std::vector<cv::Mat>& outputs, int inputSize, const YuNetSettings& settings);
    // The output names in decode order.
    static const std::vector<cv::String>& outputNames();

private:
    cv::dnn::Net net_;
    YuNetSettings settings_;
};

}  // namespace bn
