#pragma once
// Shared pieces of the face tests: assets from chosen files, the fixtures'
// paths, and a fake engine whose loading and detections the test controls.
#include <QByteArray>
#include <QFile>
#include <QMap>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "app/face_engine/EnginePipeline.h"
#include "app/face_engine/FaceEngine.h"
#include "app/features/people/data/OpenCvFaceAnalyzer.h"
#include "engine/AssetBundle.h"

namespace bntest {

inline QString sourcePath(const char* relative)
{
    return QStringLiteral(BN_SOURCE_DIR "/") + QString::fromUtf8(relative);
}
inline QString detectorModelPath() { return sourcePath("assets/face_models/face_detection_yunet_2023mar.onnx"); }
inline QString standInRecognizerPath() { return sourcePath("tests/fixtures/faces/face_recognition_stand_in.onnx"); }
// 512 x 256: one public-domain portrait and its mirror image, two faces.
inline QString twoFacesPhotoPath() { return sourcePath("tests/fixtures/faces/two_faces.jpg"); }

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QByteArray encode(const cv::Mat& image, const char* ext = ".png")
{
    std::vector<uchar> bytes;
    cv::imencode(ext, image, bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// Assets served from files (a key without a file is missing).
class FileAssets final : public engine::AssetBundle {
public:
    QMap<QString, QString> files;  // asset key -> file path
    std::optional<QByteArray> load(const QString& key) override
    {
        if (!files.contains(key))
            return std::nullopt;
        QFile file(files.value(key));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }
    std::optional<QString> loadString(const QString& key) override
    {
        auto bytes = load(key);
        return bytes ? std::optional<QString>(QString::fromUtf8(*bytes)) : std::nullopt;
    }
};

// The real detector and the stand-in recogniser under the models' asset keys.
inline std::shared_ptr<FileAssets> modelAssets()
{
    auto assets = std::make_shared<FileAssets>();
    assets->files[bn::kFaceModelFolder + bn::kFaceDetectorModel] = detectorModelPath();
    assets->files[bn::kFaceModelFolder + bn::kFaceRecognizerModel] = standInRecognizerPath();
    return assets;
}

// A face engine that reports fixed detections and a feature vector made of
// the crop's first pixel values; its loading can be held or made to fail.
class FakeFaceEngine final : public bn::FaceEngine {
public:
    explicit FakeFaceEngine(cv::Mat detections) : detections_(std::move(detections)) {}
    cv::Mat detect(const cv::Mat& image) override
    {
        if (image.cols != bn::kFaceInputSize || image.rows != bn::kFaceInputSize)
            throw std::runtime_error("wrong input size");
        return detections_.clone();
    }
    cv::Mat alignCrop(const cv::Mat& image, const cv::Mat& face) override
    {
        const cv::Rect box(int(face.at<float>(0, 0)), int(face.at<float>(0, 1)), 8, 8);
        return image(box & cv::Rect(0, 0, image.cols, image.rows)).clone();
    }
    cv::Mat feature(const cv::Mat& crop) override
    {
        cv::Mat f(1, 4, CV_32F);
        for (int i = 0; i < 4; ++i)
            f.at<float>(0, i) = float(crop.data[i]) + 1.f;
        return f;
    }

private:
    cv::Mat detections_;
};

// One detection row at (x, y) of the given size.
inline cv::Mat detectionRow(float x, float y, float w, float h)
{
    cv::Mat row = cv::Mat::zeros(1, 15, CV_32F);
    row.at<float>(0, 0) = x;
    row.at<float>(0, 1) = y;
    row.at<float>(0, 2) = w;
    row.at<float>(0, 3) = h;
    row.at<float>(0, 14) = 0.95f;
    return row;
}

// The fake engine's factory: counts loads; while `held`, loading waits; with
// `fail`, loading fails.
struct FakeEngineFactory {
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false;
        bool fail = false;
        int loads = 0;
        cv::Mat detections = cv::Mat(0, 15, CV_32F);
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    bn::FacePipelineFactory factory() const
    {
        return bn::pipelineFactory([state = state](const bn::FaceModelPaths& paths) -> std::unique_ptr<bn::FaceEngine> {
            std::unique_lock lock(state->mutex);
            ++state->loads;
            state->changed.notify_all();
            state->changed.wait(lock, [&] { return !state->held; });
            if (state->fail || !QFile::exists(paths.detector) || !QFile::exists(paths.recognizer))
                return nullptr;
            return std::make_unique<FakeFaceEngine>(state->detections);
        });
    }
    void hold(bool held)
    {
        std::lock_guard lock(state->mutex);
        state->held = held;
        state->changed.notify_all();
    }
    void waitForLoads(int count)
    {
        std::unique_lock lock(state->mutex);
        state->changed.wait(lock, [&] { return state->loads >= count; });
    }
};

}  // namespace bntest
