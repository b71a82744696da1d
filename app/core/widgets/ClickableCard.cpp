/*
 * Turns mouse and key input on a card into clicked(), and keeps the cursor in step with the
 * enabled state.
 */
#include "app/core/widgets/ClickableCard.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace bn {

ClickableCard::ClickableCard(int margin, int spacing, QWidget* parent) : Card(margin, spacing, parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void ClickableCard::mouseReleaseEvent(QMouseEvent* event)
{
    // A release after the pointer was dragged off the card does nothing, so a press can be taken
    // back.
    if (isEnabled() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    Card::mouseReleaseEvent(event);
}

void ClickableCard::keyPressEvent(QKeyEvent* event)
{
    if (isEnabled()
        && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        // The key stops here: handing it to the base class could let a parent act on it too.
        Q_EMIT clicked();
        return;
    }
    Card::keyPressEvent(event);
}

void ClickableCard::changeEvent(QEvent* event)
{
    // A disabled card is not a target: no hand over it.
    if (event->type() == QEvent::EnabledChange)
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    Card::changeEvent(event);
}

}  // namespace bn
