/*
 * Supplies the fixed colours of the dark scheme and derives translucent variants from any colour.
 * dark() builds a new value on each call, and AppTheme::colors() keeps one for everyone to share.
 */
#include "app/core/theme/ColorScheme.h"

#include <algorithm>

namespace bn {

ColorScheme ColorScheme::dark()
{
    // The values are 0xAARRGGBB. fromRgba() keeps the alpha byte, which the QColor(QRgb)
    // constructor ignores.
    const auto argb = [](QRgb value) { return QColor::fromRgba(value); };
    ColorScheme s;
    s.primary = argb(0xFFB6ADFF);
    s.onPrimary = argb(0xFF211A46);
    s.primaryContainer = argb(0xFF242831);
    s.onPrimaryContainer = argb(0xFFF1F3F7);
    s.secondary = argb(0xFFD0D5DF);
    s.onSecondary = argb(0xFF171A20);
    s.secondaryContainer = argb(0xFF242831);
    s.onSecondaryContainer = argb(0xFFF1F3F7);
    // The error palette of a seeded dark scheme does not depend on the seed.
    s.error = argb(0xFFFFB4AB);
    s.onError = argb(0xFF690005);
    s.errorContainer = argb(0xFF93000A);
    s.onErrorContainer = argb(0xFFFFDAD6);
    s.surface = argb(0xFF171A20);
    s.surfaceContainerLowest = argb(0xFF101216);
    // This and the next three container levels share one colour, so they can't be told apart on
    // screen.
    s.surfaceContainerLow = argb(0xFF242831);
    s.surfaceContainer = argb(0xFF242831);
    s.surfaceContainerHigh = argb(0xFF242831);
    s.surfaceContainerHighest = argb(0xFF242831);
    s.onSurface = argb(0xFFF1F3F7);
    s.onSurfaceVariant = argb(0xFFA0A9B9);
    s.outline = argb(0xFF566071);
    s.outlineVariant = argb(0xFF303640);
    s.surfaceTint = Qt::transparent;
    s.shadow = argb(0xFF000000);
    s.scrim = argb(0xFF000000);
    s.pageBackground = argb(0xFF101216);
    s.icon = argb(0xFFD0D5DF);
    return s;
}

QColor withOpacity(const QColor& color, qreal opacity)
{
    QColor result = color;
    // Scaling keeps an already translucent colour from becoming more opaque: alpha 0.5 at opacity
    // 0.4 gives 0.2.
    result.setAlphaF(color.alphaF() * std::clamp<qreal>(opacity, 0.0, 1.0));
    return result;
}

}  // namespace bn
