#pragma once
// What the face worker needs of the face engine, in terms free of OpenCV, so
// the app links none of it: a photo prepared (decoded and fitted for the
// detector) on any thread, then its faces found on the worker's thread. The
// real pipeline comes from the face engine module (FaceEngineLoader); tests
// build one over a fake engine.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/features/people/application/DetectedFace.h"

namespace bn {

struct FaceModelPaths {
    QString detector;
    QString recognizer;
};

class FacePipeline {
public:
    // A decoded photo the pipeline understands; opaque to the worker.
    class Prepared {
    public:
        virtual ~Prepared() = default;
    };

    virtual ~FacePipeline() = default;
    // Null when the bytes are not an image or are too large. Any thread; never throws.
    virtual std::shared_ptr<const Prepared> prepare(const QByteArray& photo) const = 0;
    // The faces in detection order (possibly none), or nullopt when the
    // analysis failed. The worker's thread; never throws.
    virtual std::optional<std::vector<DetectedFace>> analyze(const Prepared& photo) = 0;
};

// Loads the models; runs on the worker thread. Null or an exception means
// the models could not load.
using FacePipelineFactory = std::function<std::unique_ptr<FacePipeline>(const FaceModelPaths& paths)>;

}  // namespace bn
