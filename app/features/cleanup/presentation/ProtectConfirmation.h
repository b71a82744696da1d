#pragma once
// Before one tap protects every ticked item: a dialog that says how many and
// what protection does, with Cancel and "Protect".
//
//   if (auto* dialog = askToProtect(this, selection.size())) connect(dialog, &QDialog::accepted, ...);
#include <QDialog>

class QLabel;
class QPushButton;

namespace bn {

class ProtectDialog : public QDialog {
    Q_OBJECT
public:
    ProtectDialog(qsizetype count, QWidget* parent);

    QLabel* titleLabel() const { return title_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* protectButton() const { return protect_; }

private:
    QLabel* title_;
    QPushButton* cancel_;
    QPushButton* protect_;
};

// "Protect 1 item?" / "Protect 3 items?"
QString protectTitle(qsizetype count);
// Opens the dialog (window-modal, deleted when closed) over `context`'s window.
ProtectDialog* askToProtect(QWidget* context, qsizetype count);

}  // namespace bn
