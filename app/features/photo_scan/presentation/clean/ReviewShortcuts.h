#pragma once
// The two review shortcuts of the phone dashboard: "Swipe review" (enabled
// while the scan is not busy) and "Protected" with the number of protected
// items. Side by side when there is room, else one under the other.
#include <QWidget>

#include "app/core/state/ProviderContainer.h"
#include "app/features/photo_scan/presentation/clean/ReviewRoutes.h"

class QGridLayout;

namespace bn {

class ShortcutTile;

class ReviewShortcuts : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 12;

    ReviewShortcuts(ProviderContainer& container, const ReviewRoutes& routes, QWidget* parent = nullptr);

    // Both tiles in one row at `width`: at least 300 wide, and 14-point text
    // shown at most 20 points under the text scale.
    static bool fitsInRow(int width);
    bool isInRow() const { return inRow_; }

    ShortcutTile* swipeTile() const { return swipe_; }
    ShortcutTile* protectedTile() const { return protected_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool inRow);

    QGridLayout* grid_;
    ShortcutTile* swipe_;
    ShortcutTile* protected_;
    bool inRow_ = false;
    bool arranged_ = false;
};

}  // namespace bn
