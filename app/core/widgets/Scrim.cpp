#include "app/core/widgets/Scrim.h"

#include "app/core/theme/AppTheme.h"

#include <QMouseEvent>
#include <QPainter>

namespace bn {

Scrim::Scrim(QWidget* window) : QWidget(window)
{
    setObjectName(QStringLiteral("bnScrim"));
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
    window->installEventFilter(this);
}

QColor Scrim::color() { return withOpacity(AppTheme::colors().scrim, kOpacity); }

bool Scrim::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}

void Scrim::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), color());
}

void Scrim::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
}

void Scrim::wheelEvent(QWheelEvent* event) { event->accept(); }

}  // namespace bn
