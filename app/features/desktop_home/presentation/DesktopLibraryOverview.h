#pragma once
// "Files & applications": the four library categories as cards with their
// counts, each opening its review; while the library controller works, its
// progress panel with the stop button; and its last message.
//
//   DesktopLibraryOverview::Actions actions;
//   actions.onOpenReview = go.openLibraryReview;  // a bn::library_review name
//   actions.onViewAll = go.openCleanup;           // optional: no "View all" without it
//   auto* overview = new DesktopLibraryOverview(container, actions);
//
// It watches desktopLibraryControllerProvider. The cards do not react while
// the controller is busy. While its window shows another page over it, it
// does not redraw; it catches up when it is shown again.
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "app/core/state/ProviderContainer.h"
#include "app/features/file_library/application/DesktopLibraryState.h"

class QLabel;
class QPushButton;

namespace bn {

class ColumnGrid;
class BuildCacheScanPanel;
class LibraryCategoryCard;

class DesktopLibraryOverview : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString& review)> onOpenReview;
        std::function<void()> onViewAll;
    };

    // `container` must outlive the overview.
    DesktopLibraryOverview(ProviderContainer& container, Actions actions, QWidget* parent = nullptr);

    // For tests.
    LibraryCategoryCard* card(int index) const { return cards_[std::size_t(index)]; }
    ColumnGrid* grid() const { return grid_; }
    QPushButton* viewAllButton() const { return viewAll_; }
    BuildCacheScanPanel* scanPanel() const { return panel_; }
    QLabel* messageLabel() const { return message_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render(const DesktopLibraryState& state);

    ProviderContainer& container_;
    Actions actions_;
    QPushButton* viewAll_ = nullptr;
    ColumnGrid* grid_;
    std::array<LibraryCategoryCard*, 4> cards_{};
    BuildCacheScanPanel* panel_;
    QLabel* message_;
    std::shared_ptr<const DesktopLibraryState> unshown_;  // the latest state while covered
};

}  // namespace bn
