#pragma once
// The version line at the foot of both settings pages: "BrightNook 0.13.0".
#include <QString>

namespace bn {

QString appVersionLine();

}  // namespace bn
