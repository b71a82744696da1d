#pragma once
// The face analyzer over OpenCV in one background worker (FaceWorker).
//
// Start (on the first detect, again after a failed start): the two models are
// copied from the app's assets into a new private folder (0700) named
// "brightnook-face-models-…" in the temporary folder, the worker loads them
// from there and announces itself; then the folder is deleted. A start fails
// with the asset or file error, with kFaceModelsCouldNotLoad, or with a
// time-out when the worker stays silent past the ready limit; a failed start
// ends its worker and deletes the folder, and the next detect starts afresh.
// close() at any moment, a start included, fails whatever waits with
// kFaceReviewClosed without waiting for the worker.
#include <QTimer>
#include <chrono>
#include <map>
#include <memory>
#include <optional>

#include "app/core/state/Lifetime.h"
#include "app/features/people/application/FaceAnalyzer.h"
#include "app/features/people/data/FaceEngine.h"
#include "engine/AssetBundle.h"

class QTemporaryDir;

namespace bn {

class FaceWorker;

// The asset keys of the models, detector first.
inline const QString kFaceModelFolder = QStringLiteral("assets/face_models/");
inline const QString kFaceDetectorModel = QStringLiteral("face_detection_yunet_2023mar.onnx");
inline const QString kFaceRecognizerModel = QStringLiteral("face_recognition_sface_2021dec_int8.onnx");

class OpenCvFaceAnalyzer final : public FaceAnalyzer {
public:
    struct Options {
        FaceEngineFactory engine;                     // empty: the real OpenCV engine
        std::chrono::milliseconds readyLimit{60000};  // how long the worker may take to load
        QString temporaryRoot;                        // empty: the system's temporary folder
    };

    OpenCvFaceAnalyzer(std::shared_ptr<engine::AssetBundle> assets, Options options);
    ~OpenCvFaceAnalyzer() override;

    Future<std::vector<DetectedFace>> detect(QByteArray image) override;
    void close() override;

    // Tests: the worker of the current start (null before, and after a failed start).
    std::shared_ptr<FaceWorker> worker() const { return worker_; }

private:
    Future<void> start();
    Result<FaceModelPaths> copyModels();
    void failStart(const Error& error);
    void finishStart();
    void takeReply(qint64 id, std::optional<std::vector<DetectedFace>> faces);

    std::shared_ptr<engine::AssetBundle> assets_;
    Options options_;
    bool starting_ = false;
    bool closed_ = false;
    qint64 nextId_ = 0;
    std::map<qint64, Promise<std::vector<DetectedFace>>> pending_;
    std::optional<Promise<void>> ready_;  // the current start's
    std::shared_ptr<FaceWorker> worker_;
    std::unique_ptr<QTemporaryDir> models_;
    QObject timerContext_;  // ends the ready limit's timers with the analyzer
    std::uint64_t startRun_ = 0;
    AliveFlag alive_;
};

}  // namespace bn
