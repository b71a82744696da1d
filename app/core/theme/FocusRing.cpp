/*
 * Filters the application's events to learn whether focus moves by keyboard or mouse, and puts a
 * single QFocusFrame around the focused widget in the keyboard case. Key and mouse events only
 * record the mode or hide the ring; the FocusIn that follows decides whether to show it. The
 * filter returns false throughout, so events still reach their targets.
 */
#include "app/core/theme/FocusRing.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusEvent>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace bn {
namespace {

QPointer<FocusRing> installed;

}  // namespace

bool takesFocusRing(const QWidget* widget)
{
    // Tests the TabFocus bit, so StrongFocus passes and ClickFocus does not.
    if (!widget || !(widget->focusPolicy() & Qt::TabFocus) || widget->property(FocusRing::kDrawsOwnFocus).toBool())
        return false;
    return !qobject_cast<const QLineEdit*>(widget) && !qobject_cast<const QAbstractSpinBox*>(widget)
           && !qobject_cast<const QTextEdit*>(widget) && !qobject_cast<const QPlainTextEdit*>(widget);
}

void FocusRing::install(QApplication& app)
{
    if (installed)
        return;
    // The application owns the filter. When it is deleted the QPointer clears itself, and the
    // static functions fall back to doing nothing.
    installed = new FocusRing(&app);
    app.installEventFilter(installed);
}

QWidget* FocusRing::ringedWidget()
{
    if (!installed || !installed->frame_ || !installed->frame_->isVisible())
        return nullptr;
    return installed->frame_->widget();
}

void FocusRing::focusWithRing(QWidget* widget)
{
    if (!widget)
        return;
    // Set before setFocus(), because the FocusIn it may send at once is compared with ringed_.
    if (installed)
        installed->ringed_ = widget;
    widget->setFocus(Qt::OtherFocusReason);
    // A widget that had the focus already gets no focus event.
    if (installed && widget->hasFocus())
        installed->follow(takesFocusRing(widget) ? widget : nullptr);
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Tab and Backtab are the keyboard's way through the window; the
        // focus change they cause follows this event.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            keyboard_ = true;
        return false;
    }
    case QEvent::MouseButtonPress:
        keyboard_ = false;
        ringed_ = nullptr;
        follow(nullptr);
        return false;
    case QEvent::FocusIn: {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        // Focus reached through a shortcut, such as a label's mnemonic, counts as keyboard use
        // too.
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::ShortcutFocusReason)
            keyboard_ = true;
        follow((keyboard_ || widget == ringed_) && takesFocusRing(widget) ? widget : nullptr);
        return false;
    }
    case QEvent::FocusOut:
        if (frame_ && frame_->widget() == watched)
            follow(nullptr);
        return false;
    default:
        return false;
    }
}

void FocusRing::follow(QWidget* widget)
{
    if (!widget) {
        if (frame_)
            frame_->setWidget(nullptr);
        return;
    }
    // The frame lives in the focused widget's parent and goes with it.
    if (!frame_) {
        // If that parent is deleted, the frame goes too and the QPointer turns null, so the next
        // call creates a new one.
        frame_ = new QFocusFrame(widget);
        frame_->setObjectName(QStringLiteral("bnFocusRing"));
    }
    frame_->setWidget(widget);
}

}  // namespace bn
