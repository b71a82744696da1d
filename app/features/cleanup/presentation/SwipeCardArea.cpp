/*
 * Paints the pair of review cards from a Look and forwards the mouse to callbacks. It makes no
 * decisions: the owner computes offset, stamp and opacity, passes them in with setLook(), and
 * receives raw positions through onDown, onMove and onUp. A drag therefore goes out as positions
 * and comes back as a new Look to paint.
 */
#include "app/features/cleanup/presentation/SwipeCardArea.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "app/core/theme/AppTheme.h"

namespace bn {

SwipeCardArea::SwipeCardArea(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("swipe-card-area"));
    setMinimumSize(200, 240);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Replaces the whole look, so a field the caller leaves unset falls back to its default. update()
// only schedules the paint, and several calls in a row can end in one repaint.
void SwipeCardArea::setLook(Look look)
{
    look_ = std::move(look);
    update();
}

void SwipeCardArea::paintCard(QPainter& painter, const QRectF& rect, const Card& card) const
{
    const auto& colors = AppTheme::colors();
    QPainterPath clip;
    clip.addRoundedRect(rect, 16, 16);
    painter.fillPath(clip, colors.surfaceContainerLow);
    if (!card.image.isNull()) {
        painter.save();
        painter.setClipPath(clip);
        // The image is fitted whole and centred, never cropped. A 4000 x 3000 image in a 400 x 500
        // card is drawn at 400 x 300, with the card's colour above and below.
        const QSizeF fitted = QSizeF(card.image.size()).scaled(rect.size(), Qt::KeepAspectRatio);
        const QRectF target(rect.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
        painter.drawImage(target, card.image);
        painter.restore();
    } else {
        painter.setPen(colors.onSurfaceVariant);
        // Without an image, for instance while a preview is still loading, the name stands in for
        // it.
        painter.drawText(rect, Qt::AlignCenter | Qt::TextWordWrap, card.name);
    }
}

void SwipeCardArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // At least 1, so the divisions below also hold for a widget with no width.
    const double w = std::max(1, width());
    // The bottom margin is 10 larger than the others because the next card is drawn 10 lower.
    const QRectF rect = QRectF(this->rect()).adjusted(8, 8, -8, -18);
    if (look_.next) {
        // The next card grows from 96% to full size as the current one moves away. With a width of
        // 400 and an offset of 200 the scale is 0.98.
        const double scale = 0.96 + 0.04 * std::clamp(std::abs(look_.offset) / w, 0.0, 1.0);
        painter.save();
        painter.translate(rect.center() + QPointF(0, 10));
        painter.scale(scale, scale);
        // Moving the centre to the origin first makes the scaling work around the card's middle
        // rather than the widget's corner. The rotation below uses the same steps.
        painter.translate(-rect.center());
        paintCard(painter, rect, *look_.next);
        painter.restore();
    }
    if (!look_.current)
        return;
    painter.save();
    painter.translate(rect.center() + QPointF(look_.offset, 0));
    // rotate() takes degrees, so the 0.16 rad are converted: a full width of offset turns the card
    // by about 9.2 degrees, half a width by about 4.6.
    painter.rotate(std::clamp(look_.offset / w, -1.0, 1.0) * 0.16 * 180.0 / M_PI);
    painter.translate(-rect.center());
    paintCard(painter, rect, *look_.current);
    // Drawn before restore(), so the stamp moves and turns with the card.
    if (!look_.stamp.isEmpty()) {
        const auto& colors = AppTheme::colors();
        QFont font = painter.font();
        font.setPixelSize(28);
        font.setBold(true);
        painter.setFont(font);
        const QSizeF text = QFontMetricsF(font).size(Qt::TextSingleLine, look_.stamp) + QSizeF(24, 12);
        const bool keep = look_.offset >= 0;
        // The stamp sits on the side that trails the movement, left when dragging right and right
        // when dragging left, so it stays in view longest.
        const double x = keep ? rect.left() + 20 : rect.right() - 20 - text.width();
        const QRectF box(x, rect.top() + 24, text.width(), text.height());
        painter.setOpacity(look_.stampOpacity);
        QPainterPath path;
        path.addRoundedRect(box, 8, 8);
        painter.fillPath(path, colors.surface);
        painter.setPen(QPen(colors.onSurface, 2));
        painter.drawPath(path);
        painter.drawText(box, Qt::AlignCenter, look_.stamp);
    }
    painter.restore();
}

void SwipeCardArea::mousePressEvent(QMouseEvent* event)
{
    pressed_ = true;
    if (onDown)
        onDown(event->position());
}

void SwipeCardArea::mouseMoveEvent(QMouseEvent* event)
{
    // Moves are passed on only between a press and a release seen by this widget.
    if (pressed_ && onMove)
        onMove(event->position());
}

void SwipeCardArea::mouseReleaseEvent(QMouseEvent* event)
{
    pressed_ = false;
    if (onUp)
        onUp(event->position());
}

}  // namespace bn
