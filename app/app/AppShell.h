#pragma once
// The home page of the root: every top-level page alive side by side, a
// sidebar on wide desktop windows and a bottom navigation bar otherwise. The
// selected page is made at once, the others right after the first paint.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/app/Destination.h"
#include "app/app/ShellPages.h"

class QStackedWidget;

namespace bn {

class DesktopNavigation;
class BottomNavigationBar;

struct AppShellState {
    int selectedIndex = 0;
    int scanRequest = 0;  // only ever raised by one
};

class AppShell : public QWidget {
    Q_OBJECT
public:
    explicit AppShell(ShellPages pages = ShellPages::placeholders(), QWidget* parent = nullptr);

    const AppShellState& state() const { return state_; }
    // Wide: a desktop system and at least 900 wide.
    bool isWide() const { return wide_; }
    // The destination's page, made now if it was not yet.
    QWidget* page(int index);

    void select(int index);
    // The overview's scan request: select "Build caches" and raise the counter.
    void requestBuildCacheScan();
    // Shows a library review over the selected destination until its back
    // button or another destination closes it.
    void openLibraryReview(const QString& review);
    QWidget* reviewPage() const { return review_; }
    // Escape: closes the review shown over the destination, else the top
    // page pushed on the destination's page stack. False when there is
    // nothing to go back from.
    bool goBack();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();
    QWidget* buildPage(int index);
    void buildNextPage();
    void tellBuildCaches();
    void apply();
    void closeReview();
    // Closes every page pushed over the first page of destination `index`.
    void showFirstPage(int index);
    void updateLayoutForWidth(int width);

    AppShellState state_;
    std::vector<Destination> destinations_;
    bool desktop_ = false;
    bool wide_ = false;
    QStackedWidget* pages_ = nullptr;
    std::vector<std::function<QWidget*(QWidget*)>> builders_;  // of the pages not made yet
    std::vector<QWidget*> built_;                              // by destination; null until made
    bool restScheduled_ = false;
    DesktopNavigation* sidebar_ = nullptr;
    BottomNavigationBar* bottomBar_ = nullptr;
    ReviewPageFactory reviewFactory_;
    QWidget* review_ = nullptr;
    QPointer<QWidget> window_;  // gets the keys while no widget has the focus
};

}  // namespace bn
