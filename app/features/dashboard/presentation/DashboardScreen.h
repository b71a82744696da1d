#pragma once
// The phone's "Home" page: "Your space" with the device storage, the cleanup
// totals, the scan button and status, the review shortcuts and the category
// grid. Refreshing reads the storage snapshot again.
#include <QWidget>
#include <functional>
#include <memory>

#include "app/core/navigation/Navigation.h"
#include "app/core/state/AsyncValue.h"
#include "app/core/state/ProviderContainer.h"
#include "app/features/photo_scan/domain/ScanState.h"
#include "app/features/photo_scan/presentation/clean/ReviewRoutes.h"
#include "app/services/LocalData.h"
#include "app/services/StorageSnapshot.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace bn {

class CategoryGrid;
class CleanupImpactCard;
class EmptyPanel;
class LocalSaveNotice;
class PageContent;
class ReviewShortcuts;
class ScanStatusPanel;
class StorageCard;

class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    // `onOpenClean` shows the "Clean" destination.
    DashboardScreen(ProviderContainer& container, std::function<void()> onOpenClean, ReviewRoutes routes,
                    QWidget* parent = nullptr);

    void openStorageDetails();

    PageContent* page() const { return page_; }
    QToolButton* historyButton() const { return history_; }
    QStackedWidget* storageArea() const { return storageArea_; }
    EmptyPanel* storageError() const { return error_; }
    QPushButton* tryAgainButton() const { return tryAgain_; }
    StorageCard* storageCard() const { return storageCard_; }
    LocalSaveNotice* saveNotice() const { return notice_; }
    CleanupImpactCard* impactCard() const { return impact_; }
    QPushButton* scanButton() const { return scanButton_; }  // "Scan for clutter"
    QPushButton* refreshButton() const { return refresh_; }  // "Refresh scan"
    QPushButton* accessButton() const { return access_; }
    ScanStatusPanel* statusPanel() const { return panel_; }
    ReviewShortcuts* shortcuts() const { return shortcuts_; }
    QPushButton* seeAllButton() const { return seeAll_; }
    CategoryGrid* grid() const { return grid_; }

private:
    void makeStorageArea(QWidget* body);
    void setPullToRefresh();
    void renderStorage();
    void renderScan();

    ProviderContainer& container_;
    ReviewRoutes routes_;
    AsyncValue<StorageSnapshot> snapshot_ = AsyncValue<StorageSnapshot>::loading();
    std::shared_ptr<const ScanState> scan_;
    std::shared_ptr<const LocalData> local_;

    PageContent* page_;
    QToolButton* history_;
    QStackedWidget* storageArea_;
    QWidget* loading_;
    EmptyPanel* error_;
    QPushButton* tryAgain_;
    StorageCard* storageCard_;
    LocalSaveNotice* notice_;
    CleanupImpactCard* impact_;
    QPushButton* scanButton_;
    QPushButton* refresh_;
    QPushButton* access_;
    ScanStatusPanel* panel_;
    ReviewShortcuts* shortcuts_;
    QPushButton* seeAll_;
    CategoryGrid* grid_;
};

// The phone's first destination: the dashboard in its own page stack.
// `container` must outlive the pages.
PageFactory dashboardPageFactory(ProviderContainer& container, ReviewRoutes routes);

}  // namespace bn
