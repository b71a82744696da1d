#pragma once
// The colour roles of the app's one (dark) colour scheme.
#include <QColor>

namespace bn {

struct ColorScheme {
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondary;
    QColor onSecondary;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor error;
    QColor onError;
    QColor errorContainer;
    QColor onErrorContainer;
    QColor surface;
    QColor surfaceContainerLowest;
    QColor surfaceContainerLow;
    QColor surfaceContainer;
    QColor surfaceContainerHigh;
    QColor surfaceContainerHighest;
    QColor onSurface;
    QColor onSurfaceVariant;
    QColor outline;
    QColor outlineVariant;
    QColor surfaceTint;
    QColor shadow;
    QColor scrim;

    // Not roles of the scheme but fixed colours of the theme.
    QColor pageBackground;  // window and app bar background
    QColor icon;            // default icon colour

    // The scheme every screen uses.
    static ColorScheme dark();
};

// The shell and the pages name the scheme this way too.
using AppColors = ColorScheme;

// `color` with its alpha multiplied by `opacity` (clamped to 0..1).
QColor withOpacity(const QColor& color, qreal opacity);

}  // namespace bn
