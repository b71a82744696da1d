/*
 * Watches key presses through one event filter on the application and turns Enter or Return on a
 * focused button into click().
 */
#include "app/core/widgets/EnterActivation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace bn {
namespace {

class EnterActivation : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Enter carries KeypadModifier, so that one is let through; with Ctrl, Shift
        // or Alt the key goes on as usual.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !button->hasFocus() || !button->isEnabled())
            return false;
        if (!key->isAutoRepeat())  // holding the key presses once
            button->click();
        // Repeats are swallowed too, or a held key would go on to the dialog's default button.
        return true;
    }
};

QPointer<EnterActivation> installed;

}  // namespace

void installEnterActivation(QApplication& app)
{
    if (installed)
        return;
    installed = new EnterActivation(&app);
    app.installEventFilter(installed);
}

}  // namespace bn
