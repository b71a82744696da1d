#pragma once
// The phone's "Settings" page: the save notice, "Recent scans", "Local
// documents" (the document picker for the next scan, which the scan texts
// send users to), the mail row (only while Gmail is configured), "Privacy"
// and the version line. No row changes a setting.
//
//   pages.settings = settingsPageFactory(container, routes);  // phones only
#include <QWidget>

#include "app/core/navigation/Navigation.h"
#include "app/core/state/ProviderContainer.h"
#include "app/features/photo_scan/presentation/clean/ReviewRoutes.h"

class QLabel;

namespace bn {

class Card;
class InformationSheet;
class ListRow;
class LocalSaveNotice;

class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    // "Recent scans" and the mail row follow `routes` (openScanHistory, openMail).
    SettingsScreen(ProviderContainer& container, ReviewRoutes routes, QWidget* parent = nullptr);

    LocalSaveNotice* saveNotice() const { return notice_; }
    ListRow* historyRow() const { return history_; }
    Card* accessCard() const { return access_; }
    ListRow* documentsRow() const { return documents_; }
    ListRow* mailRow() const { return mail_; }  // null without a Gmail configuration
    ListRow* privacyRow() const { return privacy_; }
    QLabel* versionLabel() const { return version_; }

    InformationSheet* showPrivacy();

private:
    void showMailRow(bool shown);
    void openMail();
    void pickDocuments();

    ProviderContainer& container_;
    ReviewRoutes routes_;
    LocalSaveNotice* notice_;
    ListRow* history_;
    Card* access_;
    ListRow* documents_;
    ListRow* mail_ = nullptr;
    ListRow* privacy_;
    QLabel* version_;
};

// The phone's Settings destination: the screen in a page stack; `routes` as
// in SettingsScreen.
PageFactory settingsPageFactory(ProviderContainer& container, ReviewRoutes routes);

}  // namespace bn
