#pragma once
// The face pipeline over a face engine: photos decoded and fitted by
// FacePhoto, faces found, aligned and described by the engine.
#include <memory>

#include "app/face_engine/FaceEngine.h"
#include "app/features/people/data/FacePipeline.h"

namespace bn {

std::unique_ptr<FacePipeline> pipelineOver(std::unique_ptr<FaceEngine> engine);
// A pipeline factory that loads engines with `engines` (null stays null).
FacePipelineFactory pipelineFactory(FaceEngineFactory engines);

}  // namespace bn
