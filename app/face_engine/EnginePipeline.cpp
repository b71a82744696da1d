/*
 * Splits the analysis in two steps: prepare() decodes and pads a photo without touching the
 * engine, and analyze() runs the engine on that result.
 */
#include "app/face_engine/EnginePipeline.h"

#include "app/face_engine/FacePhoto.h"

namespace bn {

namespace {

struct PreparedPhoto final : FacePipeline::Prepared {
    explicit PreparedPhoto(cv::Mat padded) : padded(std::move(padded)) {}
    cv::Mat padded;
};

class EnginePipeline final : public FacePipeline {
public:
    explicit EnginePipeline(std::unique_ptr<FaceEngine> engine) : engine_(std::move(engine)) {}

    std::shared_ptr<const Prepared> prepare(const QByteArray& photo) const override
    {
        std::optional<cv::Mat> padded = preparePhoto(photo);
        // A photo that cannot be prepared gives null, so the caller must check before
        // dereferencing it for analyze().
        if (!padded)
            return nullptr;
        return std::make_shared<const PreparedPhoto>(std::move(*padded));
    }
    std::optional<std::vector<DetectedFace>> analyze(const Prepared& photo) override
    {
        // The cast is unchecked: the argument must come from prepare() of this kind of pipeline.
        return analyzePrepared(*engine_, static_cast<const PreparedPhoto&>(photo).padded);
    }

private:
    std::unique_ptr<FaceEngine> engine_;
};

}  // namespace

std::unique_ptr<FacePipeline> pipelineOver(std::unique_ptr<FaceEngine> engine)
{
    if (!engine)
        return nullptr;
    return std::make_unique<EnginePipeline>(std::move(engine));
}

FacePipelineFactory pipelineFactory(FaceEngineFactory engines)
{
    // The engine factory is moved into the closure, which can be called repeatedly; a null engine
    // yields a null pipeline.
    return [engines = std::move(engines)](const FaceModelPaths& paths) { return pipelineOver(engines(paths)); };
}

}  // namespace bn
