#pragma once
// A modal sheet that explains a number or a rule: the title, the body (which
// scrolls when tall) and a full-width "Got it" button that closes it. It rises
// from the bottom of the window, up to 90% of the window's height, over a
// scrim that dims the page. While it is open the page is out of reach: a
// click on the scrim, Escape or "Got it" closes it, Enter presses "Got it",
// Tab moves only among its own controls and the window's shortcuts wait.
#include "app/core/widgets/Scrim.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;

namespace bn {

class InformationSheet : public QWidget {
    Q_OBJECT
public:
    // Lives inside `parent`'s window; without a parent it is a window of its own.
    InformationSheet(const QString& title, QWidget* body, QWidget* parent = nullptr);
    ~InformationSheet() override;

    QLabel* titleLabel() const { return title_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QPushButton* gotItButton() const { return gotIt_; }
    // The cover over the page while the sheet is open.
    Scrim* scrim() const { return scrim_; }

    // Shows the sheet over the page and moves focus into it.
    void open();

Q_SIGNALS:
    // Once, when the sheet has closed.
    void finished();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void placeInWindow();
    void keepFocusInside(QWidget* now);

    QLabel* title_;
    QScrollArea* scroll_;
    QPushButton* gotIt_;
    QPointer<Scrim> scrim_;
    QPointer<QWidget> focusBefore_;  // given back on close
    QPointer<QWidget> focusInside_;  // the last of our controls that had focus
    bool finished_ = false;
};

// Opens the sheet over `context`'s window (non-blocking) and calls `onClosed`
// once it has closed. The sheet deletes itself when closed.
InformationSheet* showInformationSheet(QWidget* context, const QString& title, QWidget* body,
                                       std::function<void()> onClosed = {});

}  // namespace bn
