// The module's one exported function (FaceEngineModule.h).
#include "app/face_engine/FaceEngineModule.h"

#include "app/face_engine/OpenCvFaceEngine.h"

extern "C" __attribute__((visibility("default"))) bn::FaceEngine* bn_create_face_engine(const bn::FaceModelPaths* paths)
{
    try {
        return bn::OpenCvFaceEngine::load(*paths).release();
    } catch (...) {
        return nullptr;
    }
}
