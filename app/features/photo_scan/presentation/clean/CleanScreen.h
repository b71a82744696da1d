#pragma once
// The phone's "Clean" page: "Review & clean", the category grid, the scan
// button ("Scan for clutter", then "Refresh scan"), the scan status with its
// summary, the library tools and "More cleanup".
#include <QWidget>

#include "app/core/navigation/Navigation.h"
#include "app/core/state/ProviderContainer.h"
#include "app/features/photo_scan/presentation/clean/ReviewRoutes.h"

class QPushButton;

namespace bn {

class CategoryGrid;
class LibraryTools;
class ListRow;
class PageContent;
class ScanStatusPanel;

class CleanScreen : public QWidget {
    Q_OBJECT
public:
    CleanScreen(ProviderContainer& container, ReviewRoutes routes, QWidget* parent = nullptr);

    PageContent* page() const { return page_; }
    CategoryGrid* grid() const { return grid_; }
    QPushButton* scanButton() const { return scan_; }
    ScanStatusPanel* statusPanel() const { return panel_; }
    LibraryTools* tools() const { return tools_; }
    ListRow* moreCleanupRow() const { return more_; }

private:
    ReviewRoutes routes_;
    PageContent* page_;
    CategoryGrid* grid_;
    QPushButton* scan_;
    ScanStatusPanel* panel_;
    LibraryTools* tools_;
    ListRow* more_;
};

// The phone's "Clean" destination: the clean screen in its own page stack.
// `container` must outlive the pages it builds.
PageFactory cleanScreenPageFactory(ProviderContainer& container, ReviewRoutes routes);

}  // namespace bn
