/*
 * Keeps a child widget at its window's size by filtering the window's events, since a child is not
 * told when its parent resizes.
 */
#include "app/core/widgets/Scrim.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "app/core/theme/AppTheme.h"

namespace bn {

Scrim::Scrim(QWidget* window) : QWidget(window)
{
    setObjectName(QStringLiteral("bnScrim"));
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
    window->installEventFilter(this);
}

bool Scrim::covers(const QWidget* window)
{
    if (!window)
        return false;
    const auto scrims = window->findChildren<Scrim*>();
    // Visibility is tested because a hidden scrim can still be a child of the window.
    return std::any_of(scrims.begin(), scrims.end(), [](const Scrim* scrim) { return scrim->isVisible(); });
}

QColor Scrim::color() { return withOpacity(AppTheme::colors().scrim, kOpacity); }

bool Scrim::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // Returning false lets the window handle its own resize.
    return false;
}

void Scrim::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), color());
}

void Scrim::mousePressEvent(QMouseEvent* event)
{
    // Accepting stops the press from passing to the parent; other buttons are swallowed without a
    // signal.
    event->accept();
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
}

void Scrim::wheelEvent(QWheelEvent* event) { event->accept(); }

}  // namespace bn
