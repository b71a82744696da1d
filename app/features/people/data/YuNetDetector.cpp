/*
 * Runs the face detection network on a square image and turns its raw grids into one row per face.
 * The constructor loads the network and tries it on a black image; after that, detect passes each
 * photo through forward and decode. The network gives four kinds of output for each of three
 * strides, and decode finds them by position, so the order of outputNames is part of the contract.
 */
#include "app/features/people/data/YuNetDetector.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/features/people/data/FaceEngine.h"

namespace bn {

namespace {

constexpr int kStrides[] = {8, 16, 32};
constexpr int kStrideCount = 3;

float clamp01(float v) { return std::min(1.f, std::max(0.f, v)); }

// The outputs must hold one row per grid cell for each stride.
void checkOutputs(const std::vector<cv::Mat>& outputs, int inputSize)
{
    // Outputs are grouped by kind, then by stride: bbox for stride 16 is at 2 * 3 + 1 = 7. For a
    // 640 input the strides give 80 x 80, 40 x 40 and 20 x 20 cells, so bbox_8 must hold 6400 * 4
    // = 25600 floats. decode reads through raw pointers and relies on this check to stay in
    // bounds.
    if (outputs.size() != 4 * kStrideCount)
        throw std::runtime_error("unexpected detector outputs");
    const int widths[] = {1, 1, 4, 10};  // cls, obj, bbox, kps
    for (int kind = 0; kind < 4; ++kind) {
        for (int s = 0; s < kStrideCount; ++s) {
            const int cells = (inputSize / kStrides[s]) * (inputSize / kStrides[s]);
            const cv::Mat& m = outputs[kind * kStrideCount + s];
            if (m.type() != CV_32F || m.total() != static_cast<std::size_t>(cells) * widths[kind])
                throw std::runtime_error("unexpected detector output shape");
        }
    }
}

}  // namespace

const std::vector<cv::String>& YuNetDetector::outputNames()
{
    static const std::vector<cv::String> names = {"cls_8",  "cls_16",  "cls_32",  "obj_8", "obj_16", "obj_32",
                                                  "bbox_8", "bbox_16", "bbox_32", "kps_8", "kps_16", "kps_32"};
    return names;
}

YuNetDetector::YuNetDetector(const QString& modelPath, YuNetSettings settings)
    : net_(cv::dnn::readNet(modelPath.toStdString())),
      settings_(settings)
{
    if (net_.empty())
        throw std::runtime_error("empty detector network");
    net_.setPreferableBackend(cv::dnn::DNN_BACKEND_DEFAULT);
    net_.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    // A model that loads but cannot run (or gives other outputs) fails here,
    // not on every photo later.
    checkOutputs(forward(cv::Mat::zeros(kFaceInputSize, kFaceInputSize, CV_8UC3)), kFaceInputSize);
}

std::vector<cv::Mat> YuNetDetector::forward(const cv::Mat& image)
{
    // With the default arguments the pixels are neither scaled, resized nor reordered by channel;
    // the network gets the values as they are in the image.
    cv::Mat blob = cv::dnn::blobFromImage(image);
    net_.setInput(blob);
    std::vector<cv::Mat> outputs;
    net_.forward(outputs, outputNames());
    return outputs;
}

cv::Mat YuNetDetector::detect(const cv::Mat& image)
{
    // The image is not resized here, so the boxes and points come back in the pixels of the image
    // given.
    if (image.cols != kFaceInputSize || image.rows != kFaceInputSize)
        throw std::invalid_argument("detector input must be 640 x 640");
    return decode(forward(image), kFaceInputSize, settings_);
}

cv::Mat YuNetDetector::decode(const std::vector<cv::Mat>& outputs, int inputSize, const YuNetSettings& settings)
{
    checkOutputs(outputs, inputSize);
    // A row holds x, y, width, height, five points as x and y pairs, then the score: 4 + 10 + 1 =
    // 15 floats.
    cv::Mat faces(0, 15, CV_32F);
    for (int s = 0; s < kStrideCount; ++s) {
        const int stride = kStrides[s];
        const int cols = inputSize / stride;
        const int rows = inputSize / stride;
        const float* cls = outputs[s].ptr<float>();
        const float* obj = outputs[kStrideCount + s].ptr<float>();
        const float* bbox = outputs[2 * kStrideCount + s].ptr<float>();
        const float* kps = outputs[3 * kStrideCount + s].ptr<float>();
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                const std::size_t idx = static_cast<std::size_t>(r) * cols + c;
                // The geometric mean of both clamped outputs: 0.64 and 0.81 give sqrt(0.5184) =
                // 0.72.
                const float score = std::sqrt(clamp01(cls[idx]) * clamp01(obj[idx]));
                if (score < settings.scoreThreshold)
                    continue;
                cv::Mat face(1, 15, CV_32F);
                float* f = face.ptr<float>();
                // The centre is an offset from the cell and the size is a logarithm, both in
                // strides. At stride 16, column 10, row 5, the values 0.5, 0.25, 0, 0 give the
                // centre (168, 84) and the size 16 x 16, so the corner is (160, 76).
                const float cx = (c + bbox[idx * 4 + 0]) * stride;
                const float cy = (r + bbox[idx * 4 + 1]) * stride;
                const float w = std::exp(bbox[idx * 4 + 2]) * stride;
                const float h = std::exp(bbox[idx * 4 + 3]) * stride;
                f[0] = cx - w / 2.f;
                f[1] = cy - h / 2.f;
                f[2] = w;
                f[3] = h;
                for (int n = 0; n < 5; ++n) {
                    f[4 + 2 * n] = (kps[idx * 10 + 2 * n] + c) * stride;
                    f[4 + 2 * n + 1] = (kps[idx * 10 + 2 * n + 1] + r) * stride;
                }
                f[14] = score;
                faces.push_back(face);
            }
        }
    }
    // One face or none has nothing to overlap with.
    if (faces.rows <= 1)
        return faces;
    std::vector<cv::Rect2i> boxes;
    std::vector<float> scores;
    for (int i = 0; i < faces.rows; ++i) {
        const float* f = faces.ptr<float>(i);
        // Truncated to whole pixels just for the overlap test; the rows returned keep their
        // fractions.
        boxes.emplace_back(int(f[0]), int(f[1]), int(f[2]), int(f[3]));
        scores.push_back(f[14]);
    }
    std::vector<int> keep;
    // Neighbouring cells often report the same face; of boxes that overlap beyond nmsThreshold the
    // highest score stays. The kept indices run from the highest score down, and so do the
    // returned rows.
    cv::dnn::NMSBoxes(boxes, scores, settings.scoreThreshold, settings.nmsThreshold, keep, 1.f, settings.topK);
    cv::Mat kept(0, 15, CV_32F);
    for (int i : keep)
        kept.push_back(faces.row(i));
    return kept;
}

}  // namespace bn
