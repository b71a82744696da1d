#pragma once
// The entry of the face engine module (libFaceEngine.so): the app loads the
// module, and with it OpenCV, only when it first analyses a photo, so a
// start-up that never does maps none of OpenCV.
#include "app/features/people/data/FacePipeline.h"

namespace bn {

inline constexpr const char* kFaceEngineModule = "libFaceEngine.so";
inline constexpr const char* kFaceEngineEntry = "bn_create_face_pipeline";

// The pipeline over the models, or null when they cannot be loaded. Never throws.
using FaceEngineEntry = FacePipeline* (*)(const FaceModelPaths* paths);

}  // namespace bn
