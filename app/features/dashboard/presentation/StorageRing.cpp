/*
 * Keeps a fraction clamped to 0 to 1 and a centre text, and redraws the ring from them after each
 * setValue.
 */
#include "app/features/dashboard/presentation/StorageRing.h"

#include <QPainter>

#include "app/core/theme/AppTheme.h"

namespace bn {

StorageRing::StorageRing(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("storage-ring"));
    setFixedSize(kSize, kSize);
    setFont(AppTheme::font(TextStyle::TitleSmall));
}

void StorageRing::setValue(double fraction, const QString& centre, const QString& description)
{
    value_ = qBound(0.0, fraction, 1.0);
    centre_ = centre;
    setAccessibleName(description);
    update();
}

void StorageRing::paintEvent(QPaintEvent*)
{
    const ColorScheme& c = AppTheme::colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen straddles its path, so the path lies half a stroke, 3, inside the edge; otherwise the
    // outer half would be cut off.
    const qreal inset = kStroke / 2.0;
    const QRectF ring = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPen pen(c.surfaceContainerHighest, kStroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawEllipse(ring);
    if (value_ > 0) {
        pen.setColor(c.primary);
        painter.setPen(pen);
        // Arc angles count sixteenths of a degree, anticlockwise from three o'clock. 90 * 16 is
        // the top, and 0.25 gives a span of -1440, a clockwise quarter.
        painter.drawArc(ring, 90 * 16, -int(value_ * 360 * 16));
    }
    painter.setPen(c.onSurface);
    painter.drawText(rect(), Qt::AlignCenter, centre_);
}

}  // namespace bn
