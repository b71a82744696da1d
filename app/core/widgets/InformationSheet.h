#pragma once
// A modal sheet that explains a number or a rule: the title, the body (which
// scrolls when tall) and a full-width "Got it" button that closes it. It rises
// from the bottom of the window, up to 90% of the window's height.
#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;

namespace bn {

class InformationSheet : public QDialog {
    Q_OBJECT
public:
    InformationSheet(const QString& title, QWidget* body, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QPushButton* gotItButton() const { return gotIt_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void placeInWindow();

    QLabel* title_;
    QScrollArea* scroll_;
    QPushButton* gotIt_;
};

// Opens the sheet over `context`'s window (window-modal, non-blocking) and
// calls `onClosed` once it has closed. The sheet deletes itself when closed.
InformationSheet* showInformationSheet(QWidget* context, const QString& title, QWidget* body,
                                       std::function<void()> onClosed = {});

}  // namespace bn
