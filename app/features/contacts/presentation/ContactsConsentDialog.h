#pragma once
// "Allow contacts?": the app's own question before the host may ask the
// system for permission. Accepted with "Continue", rejected with "Not now".
#include <QDialog>

class QPushButton;

namespace bn {

class ContactsConsentDialog : public QDialog {
    Q_OBJECT
public:
    explicit ContactsConsentDialog(QWidget* parent = nullptr);
    QPushButton* notNowButton() const { return notNow_; }
    QPushButton* continueButton() const { return continue_; }

private:
    QPushButton* notNow_;
    QPushButton* continue_;
};

}  // namespace bn
