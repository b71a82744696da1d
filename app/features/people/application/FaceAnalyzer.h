#pragma once
// Finding and describing the faces of one photo, off the UI thread.
//
//   auto analyzer = container.read(faceAnalyzerProvider);   // while something watches it
//   analyzer->detect(photoBytes).then([](const Result<std::vector<DetectedFace>>& faces) { ... });
//
// Requests are answered in any order on the main thread (the work itself runs
// one photo at a time, in arrival order). The first detect starts the
// analyzer; a failed start is passed to its callers, and the next detect
// tries again. After close() every open and later request fails with
// kFaceReviewClosed.
#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/state/Future.h"
#include "app/core/state/ProviderContainer.h"
#include "app/features/people/application/DetectedFace.h"

namespace bn {

inline const QString kFaceReviewClosed = QStringLiteral("Face review closed");
inline const QString kFaceModelsCouldNotLoad = QStringLiteral("Face models could not load");
inline const QString kFaceImageNotAnalyzed = QStringLiteral("Face image could not be analyzed");
inline const QString kFaceMatchingUnavailable =
    QStringLiteral("Face matching is not available on this device: the face recognition model is not installed.");

class FaceAnalyzer {
public:
    virtual ~FaceAnalyzer() = default;
    // The faces of one encoded photo, in the detector's order (possibly none).
    virtual Future<std::vector<DetectedFace>> detect(QByteArray image) = 0;
    // Ends the analyzer and fails every open request; never fails itself.
    virtual void close() = 0;
    // When this device cannot match faces at all (a model file is not
    // installed), the sentence saying so; another photo would not help.
    virtual std::optional<QString> unavailableReason() { return std::nullopt; }
};

// Made when first watched; closed when nothing watches it any more or when
// it is invalidated (the next watch makes a fresh one). The data layer
// defines the default (FaceProviders.cpp): the OpenCV analyzer over the app's assets.
extern const Provider<std::shared_ptr<FaceAnalyzer>> faceAnalyzerProvider;

}  // namespace bn
