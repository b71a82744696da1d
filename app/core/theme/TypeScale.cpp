/*
 * Turns a text style into a font in two steps: textStyleSpec looks up the unscaled numbers, and
 * TextStyleSpec::font applies the user's text scale to the size. The scale is one variable shared
 * by the whole process and read when a font is built, so a font made earlier keeps its size after
 * setTextScaleFactor.
 */
#include "app/core/theme/TypeScale.h"

#include <algorithm>

namespace bn {
namespace {

qreal textScale = 1.0;

QFont::Weight qtWeight(int cssWeight)
{
    // Rounds down to the nearest step: 650 gives DemiBold, and anything under 500 gives Normal.
    if (cssWeight >= 700)
        return QFont::Bold;
    if (cssWeight >= 600)
        return QFont::DemiBold;
    if (cssWeight >= 500)
        return QFont::Medium;
    return QFont::Normal;
}

}  // namespace

qreal textScaleFactor() { return textScale; }

// Out-of-range factors are clamped, not refused: 0.1 is kept as 0.5 and 10 as 4.
void setTextScaleFactor(qreal factor) { textScale = std::clamp<qreal>(factor, 0.5, 4.0); }

qreal scaledTextSize(qreal pixelSize) { return pixelSize * textScale; }

QFont baseFont()
{
    QFont font(QStringLiteral("sans-serif"));
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont TextStyleSpec::font() const
{
    QFont f = baseFont();
    // Whole pixels: 15 at a scale of 1.5 is 22.5 and becomes 23. The floor of 1 is needed because
    // Qt rejects a pixel size of zero or less.
    f.setPixelSize(std::max(1, qRound(scaledTextSize(pixelSize))));
    f.setWeight(qtWeight(weight));
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

TextStyleSpec textStyleSpec(TextStyle style)
{
    // Material 3 defaults (size, line height / size, weight, spacing), with the
    // app's own sizes, heights, weights and spacings where it differs.
    switch (style) {
    case TextStyle::DisplayLarge:
        return {57, 64.0 / 57, 400, -0.25};
    case TextStyle::DisplayMedium:
        return {45, 52.0 / 45, 400, 0};
    case TextStyle::DisplaySmall:
        return {42, 1.08, 600, -1.7};
    case TextStyle::HeadlineLarge:
        return {27, 1.2, 600, -0.8};
    case TextStyle::HeadlineMedium:
        return {24, 1.25, 600, -0.5};
    case TextStyle::HeadlineSmall:
        return {24, 32.0 / 24, 400, 0};
    case TextStyle::TitleLarge:
        return {20, 28.0 / 22, 600, -0.4};
    case TextStyle::TitleMedium:
        return {15, 1.4, 600, -0.15};
    case TextStyle::TitleSmall:
        return {14, 1.4, 500, 0.1};
    case TextStyle::BodyLarge:
        return {15, 1.5, 400, 0.5};
    case TextStyle::BodyMedium:
        return {14, 1.5, 400, 0.25};
    case TextStyle::BodySmall:
        return {12, 1.5, 400, 0.4};
    case TextStyle::LabelLarge:
        return {14, 20.0 / 14, 500, 0.1};
    case TextStyle::LabelMedium:
        return {12, 16.0 / 12, 500, 0.5};
    case TextStyle::LabelSmall:
        return {11, 16.0 / 11, 500, 0.8};
    }
    // Reached only by a value outside the enum, which gets the struct's defaults.
    return {};
}

}  // namespace bn
