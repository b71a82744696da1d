#pragma once
// One face found in a photo: a JPEG of the aligned face and its feature
// vector. Face data stays in memory and is never logged.
#include <QByteArray>
#include <vector>

namespace bn {

struct DetectedFace {
    QByteArray thumbnail;           // JPEG of the recogniser's aligned crop
    std::vector<double> embedding;  // the recogniser's feature vector of that crop
};

}  // namespace bn
