#pragma once
// The desktop "Overview" page: the "Storage overview" header with
// "Scan computer", the storage panel with the key numbers, under it the
// local data's error when there is one (the notice line), the library
// categories ("Files & applications") and the way into the build caches.
//
//   DesktopHomeScreen::Actions actions;
//   actions.onOpenBuildCaches = go.openBuildCaches;   // go: the shell's NavigationActions
//   actions.onScanBuildCaches = go.scanBuildCaches;   // optional
//   actions.onOpenClean = go.openCleanup;
//   auto* page = new DesktopHomeScreen(container, actions, parent);
//
// It watches storageSnapshotProvider and localDataProvider. What it shows of
// the desktop library scan (counts, last scan, busy) comes from
// setLibrarySummary(); until a library is connected nothing is scanned and
// "Scan computer" stays enabled.
#include <QWidget>
#include <functional>
#include <memory>

#include "app/core/state/ProviderContainer.h"
#include "app/features/desktop_home/presentation/HomeMetrics.h"
#include "app/services/StorageSnapshot.h"

class QLabel;
class QPushButton;

namespace bn {

class DesktopLibraryOverview;
class PageContent;
class ProductHeader;
class StorageOverview;

class DesktopHomeScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 1120;

    struct Actions {
        std::function<void()> onOpenBuildCaches;                         // show the "Build caches" destination
        std::function<void()> onScanBuildCaches;                         // show it and ask it to scan once; optional
        std::function<void()> onOpenClean;                               // show the "Cleanup" destination
        std::function<void(const QString& review)> onOpenLibraryReview;  // a library review; optional
    };

    // `container` must outlive the screen.
    DesktopHomeScreen(ProviderContainer& container, Actions actions, QWidget* parent = nullptr);

    // The desktop library scan as the overview shows it; busy disables "Scan computer".
    void setLibrarySummary(const HomeLibrarySummary& library);
    const HomeLibrarySummary& librarySummary() const { return library_; }

    const Actions& actions() const { return actions_; }

    // For tests.
    PageContent* page() const { return page_; }
    ProductHeader* header() const { return header_; }
    QPushButton* scanButton() const { return scan_; }
    StorageOverview* storageOverview() const { return overview_; }
    QPushButton* openBuildCachesButton() const { return openBuildCaches_; }
    QLabel* localDataNotice() const { return localDataNotice_; }
    DesktopLibraryOverview* libraryOverview() const { return libraryOverview_; }

private:
    void scan();
    void renderMetrics();
    QWidget* makeBuildCachesPanel();

    ProviderContainer& container_;
    Actions actions_;
    HomeLibrarySummary library_;
    std::shared_ptr<const LocalData> localData_;
    StorageSnapshot shownSnapshot_;

    PageContent* page_;
    ProductHeader* header_;
    QPushButton* scan_;
    StorageOverview* overview_;
    QLabel* localDataNotice_ = nullptr;
    QPushButton* openBuildCaches_ = nullptr;
    DesktopLibraryOverview* libraryOverview_ = nullptr;
};

}  // namespace bn
