/*
 * Wraps Qt's Fusion style and replaces its check box and focus drawing, leaving the rest to the
 * base class. Qt asks pixelMetric and styleHint for sizes and behaviour, then calls drawControl
 * and drawPrimitive to paint; those two pick out the elements drawn here and pass them to private
 * helpers. The helpers work from the option's rectangle, the colours and sizes stored by the
 * constructor and, for check boxes, the state flags. They change no member, so calls may come in
 * any order.
 */
#include "app/core/theme/AppStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <algorithm>

namespace bn {

AppStyle::AppStyle(const ColorScheme& colors, const ComponentMetrics& metrics)
    : QProxyStyle(QStringLiteral("Fusion")),
      colors_(colors),
      indicatorSize_(metrics.checkBoxSize),
      ringWidth_(metrics.focusRingWidth),
      ringRadius_(metrics.focusRingRadius)
{}

int AppStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    // One number for width and height makes the indicator square.
    if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight)
        return indicatorSize_;
    // The ring lies inside the control, so a parent's edge never cuts it off.
    if (metric == PM_FocusFrameHMargin || metric == PM_FocusFrameVMargin)
        return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int AppStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                        QStyleHintReturn* returnData) const
{
    if (hint == SH_FocusFrame_Mask)
        return 0;  // the frame paints only the ring; the rest stays see-through
    if (hint == SH_FocusFrame_AboveWidget)
        return 1;  // over the control, which it lies inside
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void AppStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const
{
    // Without an option or a painter the call goes on to Fusion, since the helper dereferences
    // both.
    if (element == CE_FocusFrame && option && painter) {
        drawFocusRing(option->rect, painter);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    if (element == PE_IndicatorCheckBox && option && painter) {
        drawCheckBox(option, painter);
        return;
    }
    if (element == PE_FrameFocusRect)
        return;  // the focus ring shows focus
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void AppStyle::drawCheckBox(const QStyleOption* option, QPainter* painter) const
{
    // A square centred in the option rectangle (menus and item views hand in
    // rectangles of other sizes); the marks scale with it.
    const int side = std::min(option->rect.width(), option->rect.height());
    if (side <= 0)
        return;
    // Integer halves keep the box on whole pixels: in a 24 x 18 rectangle the side is 18 and the
    // box starts 3 px from the left.
    const QRectF box(option->rect.x() + (option->rect.width() - side) / 2,
                     option->rect.y() + (option->rect.height() - side) / 2, side, side);
    const qreal unit = side / 18.0;  // the drawing is laid out on an 18 px box
    const qreal border = 2.0 * unit;
    const qreal radius = 2.0 * unit;

    const bool enabled = option->state & State_Enabled;
    const bool on = option->state & State_On;
    const bool partial = option->state & State_NoChange;
    const QColor disabled = withOpacity(colors_.onSurface, 0.38);

    // Both ways out below must call restore(), or the caller would go on painting with this pen
    // and brush.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (!on && !partial) {
        // Outline only; the pen runs along the middle of the border.
        const qreal half = border / 2;
        painter->setPen(QPen(enabled ? colors_.onSurfaceVariant : disabled, border));
        painter->setBrush(Qt::NoBrush);
        // At side 18 the border is 2 and half is 1, so the stroke covers the outer 2 px and stays
        // inside the box. Its outer corner radius is 1 + 1 = 2, the same as the filled box.
        painter->drawRoundedRect(box.adjusted(half, half, -half, -half), radius - half, radius - half);
        painter->restore();
        return;
    }

    painter->setPen(Qt::NoPen);
    painter->setBrush(enabled ? colors_.primary : disabled);
    painter->drawRoundedRect(box, radius, radius);

    QPen mark(enabled ? colors_.onPrimary : colors_.surface, border);
    mark.setCapStyle(Qt::FlatCap);
    mark.setJoinStyle(Qt::MiterJoin);
    painter->setPen(mark);
    painter->setBrush(Qt::NoBrush);
    // Maps layout units to painter coordinates: with side 27 a unit is 1.5, so x = 4 lies 6 px
    // from the box's left edge.
    const auto at = [&box, unit](qreal x, qreal y) { return QPointF(box.x() + x * unit, box.y() + y * unit); };
    // Tested first, so the dash wins if both state flags are set.
    if (partial) {
        painter->drawLine(at(4, 9), at(14, 9));
    } else {
        QPainterPath check;
        // Both strokes run at 45 degrees (4.3 by 4.3, then 8.3 by 8.3), so they meet at a right
        // angle.
        check.moveTo(at(2.7, 8.3));
        check.lineTo(at(7, 12.6));
        check.lineTo(at(15.3, 4.3));
        painter->drawPath(check);
    }
    painter->restore();
}

void AppStyle::drawFocusRing(const QRect& rect, QPainter* painter) const
{
    // Leaves room for the hairline: with a 2 px ring, 4 px draws nothing, and 5 px shrinks the
    // inner rectangle to zero but never below.
    if (rect.width() <= 2 * ringWidth_ || rect.height() <= 2 * ringWidth_)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    const qreal half = ringWidth_ / 2.0;
    const QRectF ring = QRectF(rect).adjusted(half, half, -half, -half);
    painter->setPen(QPen(colors_.primary, ringWidth_));
    painter->drawRoundedRect(ring, ringRadius_ - half, ringRadius_ - half);
    // A 1 px pen centred half a pixel past the ring touches it without overlap: for a 2 px ring it
    // covers 2 to 3 px from the edge.
    const QRectF inner =
        QRectF(rect).adjusted(ringWidth_ + 0.5, ringWidth_ + 0.5, -ringWidth_ - 0.5, -ringWidth_ - 0.5);
    painter->setPen(QPen(colors_.pageBackground, 1));
    // Follows the ring's curve, and becomes a square corner when the ring is wider than its radius
    // allows.
    const qreal innerRadius = std::max<qreal>(0, ringRadius_ - ringWidth_ - 0.5);
    painter->drawRoundedRect(inner, innerRadius, innerRadius);
    painter->restore();
}

}  // namespace bn
