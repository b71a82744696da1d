#pragma once
// The app's widget style: Fusion, with check boxes drawn the way the dark
// scheme needs them. Fusion derives the box outline from the window colour,
// which all but disappears on a card; here an unchecked box is a 2 px rounded
// outline in onSurfaceVariant, a checked one is filled with primary and marked
// in onPrimary, and a disabled one uses onSurface at 38%.
//
// It also draws the one focus ring of the app (see FocusRing): a 2 px ring in
// primary along the inside edge of the focused control, with a hairline in the
// page colour inside it so that it shows on a filled (primary) button too.
// Fusion's own faint focus marks are not drawn.
#include "app/core/theme/ColorScheme.h"
#include "app/core/theme/ComponentMetrics.h"

#include <QProxyStyle>

namespace bn {

class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    // The check box square and the focus ring take their sizes from `metrics`.
    AppStyle(const ColorScheme& colors, const ComponentMetrics& metrics);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

private:
    void drawCheckBox(const QStyleOption* option, QPainter* painter) const;
    void drawFocusRing(const QRect& rect, QPainter* painter) const;

    ColorScheme colors_;
    int indicatorSize_;
    int ringWidth_;
    int ringRadius_;
};

}  // namespace bn
