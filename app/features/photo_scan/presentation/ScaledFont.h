#pragma once
// A font scaled by a factor, whether the theme set it in pixels or points.
#include <QFont>

namespace bn {

inline QFont scaledFont(QFont font, double factor)
{
    if (font.pixelSize() > 0)
        font.setPixelSize(int(font.pixelSize() * factor));
    else
        font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

}  // namespace bn
