/*
 * Wraps one optional child in a margin layout and paints the card behind it from the current
 * theme, read at each paint.
 */
#include "app/core/widgets/ProductPanel.h"

#include "app/core/theme/AppTheme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace bn {

ProductPanel::ProductPanel(QWidget* child, const QMargins& margins, QWidget* parent) : QFrame(parent), child_(child)
{
    setObjectName(QStringLiteral("bnProductPanel"));
    setAccessibleName(QStringLiteral("Panel"));
    setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
}

void ProductPanel::paintEvent(QPaintEvent*)
{
    // The card: surface colour, a 1 pixel outlineVariant border, radius 14.
    const ColorScheme& c = AppTheme::colors();
    const qreal radius = AppTheme::current().metrics().cardRadius;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(c.outlineVariant, 1));
    painter.setBrush(c.surface);
    // The pen is centred on its path, so the half pixel inset keeps the border inside the widget:
    // at width 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

}  // namespace bn
