#pragma once
// The app's type scale: one font, line height and letter spacing per text style.
#include <QFont>

namespace bn {

enum class TextStyle {
    DisplayLarge,
    DisplayMedium,
    DisplaySmall,
    HeadlineLarge,
    HeadlineMedium,
    HeadlineSmall,
    TitleLarge,
    TitleMedium,
    TitleSmall,
    BodyLarge,
    BodyMedium,
    BodySmall,
    LabelLarge,
    LabelMedium,
    LabelSmall,
};

struct TextStyleSpec {
    qreal pixelSize = 14;     // logical pixels, before the text scale
    qreal lineHeight = 1.0;   // a multiple of the font size
    int weight = 400;         // CSS weight: 400 regular, 500 medium, 600 semibold
    qreal letterSpacing = 0;  // logical pixels

    // The font of this style: the system sans-serif family at the scaled size.
    QFont font() const;
};

// The style's values; sizes are multiplied by textScaleFactor() in font().
TextStyleSpec textStyleSpec(TextStyle style);

// How much larger than nominal the user wants text (1 = as designed).
// Qt offers no toolkit-wide text scale, so the app keeps one; it starts at 1.
qreal textScaleFactor();
void setTextScaleFactor(qreal factor);
// The size a font of `pixelSize` is shown at under the text scale.
qreal scaledTextSize(qreal pixelSize);

// The system sans-serif family the app draws its text with.
QFont baseFont();

}  // namespace bn
