#pragma once
// Keyboard focus made visible: once the user moves through the window with
// Tab, the control that has focus carries the app's focus ring (a QFocusFrame
// the app style draws as a 2 px ring in primary). A mouse press hides it until
// the keyboard moves focus again. Text fields are left out:
// their own border turns primary when they have focus; so is any widget that
// sets the property kDrawsOwnFocus to true.
#include <QObject>
#include <QPointer>

class QApplication;
class QFocusFrame;
class QWidget;

namespace bn {

class FocusRing : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kDrawsOwnFocus = "bnDrawsOwnFocus";

    // Shows the ring in every window of `app`; a second call changes nothing.
    static void install(QApplication& app);
    // The widget that carries the ring now, if any.
    static QWidget* ringedWidget();
    // Gives `widget` the focus with the ring shown, also when the mouse was
    // used last (until the next mouse press): for a dialog whose safe answer
    // has the focus when it opens.
    static void focusWithRing(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FocusRing(QObject* parent) : QObject(parent) {}
    void follow(QWidget* widget);

    QPointer<QFocusFrame> frame_;
    bool keyboard_ = false;     // Tab pressed since the last mouse press
    QPointer<QWidget> ringed_;  // focusWithRing's widget, until the next mouse press
};

// Whether `widget` carries the ring when it has keyboard focus.
bool takesFocusRing(const QWidget* widget);

}  // namespace bn
