// The module's one exported function (FaceEngineModule.h).
#include "app/face_engine/FaceEngineModule.h"

#include "app/face_engine/EnginePipeline.h"
#include "app/face_engine/OpenCvFaceEngine.h"

// C linkage keeps the exported name unmangled, so it matches kFaceEngineEntry.
extern "C" __attribute__((visibility("default"))) bn::FacePipeline* bn_create_face_pipeline(
    const bn::FaceModelPaths* paths)
{
    try {
        // release() hands ownership to the caller; exceptions end below as null.
        return bn::pipelineOver(bn::OpenCvFaceEngine::load(*paths)).release();
    } catch (...) {
        return nullptr;
    }
}
