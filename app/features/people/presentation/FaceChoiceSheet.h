#pragma once
// The sheet "Choose a face": the crops of the faces found in the reference
// photo in a grid of three columns. A tap on a face closes the sheet with
// it; closing it otherwise chooses none.
#include <QWidget>
#include <optional>
#include <vector>

#include "app/core/state/Future.h"
#include "app/features/people/application/DetectedFace.h"

namespace bn {

Future<std::optional<DetectedFace>> chooseFace(QWidget* context, const std::vector<DetectedFace>& faces);

}  // namespace bn
