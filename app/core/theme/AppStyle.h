#pragma once
// The app's widget style: Fusion, with check boxes drawn the way the dark
// scheme needs them. Fusion derives the box outline from the window colour,
// which all but disappears on a card; here an unchecked box is a 2 px rounded
// outline in onSurfaceVariant, a checked one is filled with primary and marked
// in onPrimary, and a disabled one uses onSurface at 38%.
#include "app/core/theme/ColorScheme.h"

#include <QProxyStyle>

namespace bn {

class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    // `indicatorSize`: the side of the check box square in pixels.
    AppStyle(const ColorScheme& colors, int indicatorSize);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;

private:
    void drawCheckBox(const QStyleOption* option, QPainter* painter) const;

    ColorScheme colors_;
    int indicatorSize_;
};

}  // namespace bn
