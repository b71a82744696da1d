#pragma once
// "More cleanup": the cleanup places outside the scans. It leads to the
// library reviews of Downloads and applications and to the Build caches page,
// and asks the host to show the Trash in the file manager or to open the
// storage tool. Pushed on a PageStack; its bar's back button or Escape closes it.
//
//   pushPage(this, new SystemCleanupScreen(container, {}));
#include <QWidget>
#include <functional>
#include <string>

#include "app/core/state/ProviderContainer.h"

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

    // `onBuildCaches`, when set, shows the shell's Build caches destination:
    // "Build caches" then closes this screen and runs it instead of pushing a
    // page of its own. `container` must outlive the screen.
    SystemCleanupScreen(ProviderContainer& container, std::function<void()> onBuildCaches, QWidget* parent = nullptr);

    static QString failedOpenMessage();
    // The storage tool could not be opened: which tools to install.
    static QString noStorageToolMessage();

    // For tests.
    PageBar* bar() const { return bar_; }
    ProductHeader* header() const { return header_; }
    PageContent* content() const { return content_; }
    ActionCardGrid* grid() const { return grid_; }
    ListRow* row(Action action) const;

private:
    void run(Action action);
    void openTool(const std::string& tool);

    ProviderContainer& container_;
    std::function<void()> onBuildCaches_;
    PageBar* bar_;
    PageContent* content_;
    ProductHeader* header_;
    ActionCardGrid* grid_;
};

}  // namespace bn
