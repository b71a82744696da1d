#pragma once
// The phone screen that reviews contacts: duplicates, contacts with missing
// details and all contacts, with a live search. It shows the contacts
// controller's state and calls its operations; nothing is merged or edited
// here: a tapped contact is handed to the phone host to open.
//
// It refreshes once after its first frame (if still shown) and every time
// the app returns to the foreground while it exists.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/core/state/ProviderContainer.h"
#include "app/features/contacts/application/ContactsController.h"
#include "app/features/contacts/presentation/ContactRows.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace bn {

class ContactListModel;
class ContactsConsentDialog;
class EmptyPanel;

class ContactsScreen : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::function<void()> onBack;  // shows a back button when set
    };

    ContactsScreen(ProviderContainer& container, Options options = {}, QWidget* parent = nullptr);

    ContactFilter filter() const { return filter_; }
    void setFilter(ContactFilter filter);
    // The consent dialog; "Continue" scans with request = true.
    void allow();

    // For tests.
    QToolButton* infoButton() const { return info_; }
    QToolButton* refreshButton() const { return refresh_; }
    QLineEdit* searchField() const { return search_; }
    QPushButton* chip(ContactFilter filter) const;
    QListView* listView() const { return list_; }
    ContactListModel* model() const { return model_; }
    QProgressBar* progressBar() const { return progress_; }
    QLabel* limitedLabel() const { return limited_; }
    QLabel* messageLabel() const { return message_; }
    EmptyPanel* emptyPanel() const { return empty_; }
    EmptyPanel* accessPanel() const { return access_; }
    QPushButton* accessButton() const { return accessButton_; }
    ContactsConsentDialog* consentDialog() const { return consent_; }

private:
    // The screen's parts.
    QHBoxLayout* makeTitleBar(const std::function<void()>& onBack);
    void makeListPage();
    void makeFilters(QVBoxLayout* column);
    void makeAccessPanel();
    void render(const std::shared_ptr<const ContactsState>& state);
    void showInformation();
    void openRow(const QModelIndex& index);

    std::shared_ptr<ContactsController> controller_;
    std::function<void()> openSettings_;
    ContactFilter filter_ = ContactFilter::Duplicates;
    QString query_;
    bool filterChosen_ = false;

    QToolButton* info_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QWidget* listPage_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* limited_ = nullptr;
    QLineEdit* search_ = nullptr;
    QPushButton* chips_[3] = {};
    QLabel* message_ = nullptr;
    EmptyPanel* empty_ = nullptr;
    QListView* list_ = nullptr;
    ContactListModel* model_ = nullptr;
    EmptyPanel* access_ = nullptr;
    QPushButton* accessButton_ = nullptr;
    QPointer<ContactsConsentDialog> consent_;
};

}  // namespace bn
