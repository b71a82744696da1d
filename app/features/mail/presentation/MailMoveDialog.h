#pragma once
// The confirmation before mail moves to the Trash: "Move <n> to Trash?" with
// Cancel and "Move to Trash". Window-modal, never blocking the event loop.
//
//   confirmMailMove(this, ids.size(), [](bool confirmed) { ... });
#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

namespace bn {

class MailMoveDialog : public QDialog {
    Q_OBJECT
public:
    MailMoveDialog(int count, QWidget* parent);

    QLabel* titleLabel() const { return title_; }
    QLabel* textLabel() const { return text_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* moveButton() const { return move_; }

private:
    QLabel* title_;
    QLabel* text_;
    QPushButton* cancel_;
    QPushButton* move_;
};

// Opens the dialog over `context` and calls `done(confirmed)` once it closes.
MailMoveDialog* confirmMailMove(QWidget* context, int count, std::function<void(bool confirmed)> done);

}  // namespace bn
