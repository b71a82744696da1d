#pragma once
// The question before a saved folder's access is removed: "Remove access to
// Projects?", what that means, and Cancel (the default) or "Remove access".
// Accepted means remove.
#include <QDialog>

class QLabel;
class QPushButton;

namespace bn {

class ForgetAccessDialog : public QDialog {
    Q_OBJECT
public:
    ForgetAccessDialog(const QString& name, const QString& path, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* textLabel() const { return text_; }
    // Object names: "forget-cancel", "forget-confirm".
    QPushButton* button(const QString& objectName) const;

private:
    QLabel* title_;
    QLabel* text_;
};

}  // namespace bn
