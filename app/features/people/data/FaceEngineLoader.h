#pragma once
// The default face pipeline factory: loads the face engine module (once per
// process, kept loaded) from the folder of the app library or of the program,
// or from ../lib beside it, and makes the engine there. Runs on the worker
// thread. Throws when the module or its entry cannot be found, or returns
// null when the models do not load; both mean "the models could not load".
#include <memory>

#include "app/features/people/data/FacePipeline.h"

namespace bn {

std::unique_ptr<FacePipeline> loadFaceEngineModule(const FaceModelPaths& paths);

}  // namespace bn
