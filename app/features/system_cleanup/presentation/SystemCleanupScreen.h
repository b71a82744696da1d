#pragma once
// "More cleanup": the cleanup places outside the scans. It leads to the
// library reviews of Downloads and applications and to the Build caches page,
// and asks the host to show the Trash in the file manager or to open the
// storage tool. Pushed on a PageStack; its bar's back button or Escape closes it.
//
//   pushPage(this, new SystemCleanupScreen(container, routes));
#include <QWidget>
#include <functional>
#include <string>

#include "app/core/state/ProviderContainer.h"
#include "app/features/system_cleanup/presentation/SystemCleanupRoute.h"

namespace bn {

class ActionCardGrid;
class ListRow;
class PageBar;
class PageContent;
class ProductHeader;

class SystemCleanupScreen : public QWidget {
    Q_OBJECT
public:
    // The cards in the order shown.
    enum class Action { Downloads, Apps, BuildCaches, Trash, SystemStorage };

    // `routes` lead to the pages of other features; an empty one leaves its
    // card without effect. `container` must outlive the screen.
    SystemCleanupScreen(ProviderContainer& container, SystemCleanupRoutes routes, QWidget* parent = nullptr);

    static QString failedOpenMessage();
    // The storage tool could not be opened: which tools to install.
    static QString noStorageToolMessage();
    // Nothing could show the Trash: why, and what to install.
    static QString noTrashOpenerMessage();

    // For tests.
    PageBar* bar() const { return bar_; }
    ProductHeader* header() const { return header_; }
    PageContent* content() const { return content_; }
    ActionCardGrid* grid() const { return grid_; }
    ListRow* row(Action action) const;

private:
    void run(Action action);
    void openLibraryReview(const QString& review);
    void openTool(const std::string& tool);

    ProviderContainer& container_;
    SystemCleanupRoutes routes_;
    PageBar* bar_;
    PageContent* content_;
    ProductHeader* header_;
    ActionCardGrid* grid_;
};

}  // namespace bn
