#pragma once
// The entry of the face engine module (libFaceEngine.so): the app loads the
// module, and with it OpenCV's dnn and objdetect libraries, only when it
// first analyses a photo, so a start-up that never does maps none of them.
#include "app/features/people/data/FaceEngine.h"

namespace bn {

inline constexpr const char* kFaceEngineModule = "libFaceEngine.so";
inline constexpr const char* kFaceEngineEntry = "bn_create_face_engine";

// The engine over the models, or null when they cannot be loaded. Never throws.
using FaceEngineEntry = FaceEngine* (*)(const FaceModelPaths* paths);

}  // namespace bn
