/*
 * Holds two shortcut tiles in a grid that switches between one row and one column as the width
 * changes. The constructor and each resize ask fitsInRow() and hand the answer to arrange(), which
 * moves the tiles only when the answer has changed. The watches work apart from that: the scan
 * state enables the swipe tile, and the local data sets the line of the protected tile.
 */
#include "app/features/photo_scan/presentation/clean/ReviewShortcuts.h"
#include "app/core/utils/CountText.h"

#include <QGridLayout>
#include <QResizeEvent>

#include "app/core/theme/TypeScale.h"
#include "app/core/widgets/PageStack.h"
#include "app/features/photo_scan/application/ScanController.h"
#include "app/features/photo_scan/presentation/clean/ShortcutTile.h"
#include "app/features/photo_scan/presentation/clean/SwipeReviewEntry.h"
#include "app/features/photo_scan/presentation/library/ProtectedScreen.h"
#include "app/services/LocalDataProviders.h"

namespace bn {

ReviewShortcuts::ReviewShortcuts(ProviderContainer& container, const ReviewRoutes& routes, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("review-shortcuts"));
    swipe_ = new ShortcutTile(QStringLiteral("swipe_outlined"), QStringLiteral("Swipe review"), this);
    protected_ = new ShortcutTile(QStringLiteral("shield_outlined"), QStringLiteral("Protected"), this);
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(kGap);
    arrange(fitsInRow(width()));

    ProviderContainer* owner = &container;
    connect(swipe_, &ShortcutTile::clicked, this, [this, owner, routes] { enterSwipeReview(*owner, this, routes); });
    connect(protected_, &ShortcutTile::clicked, this, [this, owner] { pushPage(this, new ProtectedScreen(*owner)); });
    container.watch(scanControllerProvider, this, [this](const auto& state) { swipe_->setEnabled(!state->isBusy()); });
    container.watch(localDataProvider, this, [this](const auto& data) {
        const qsizetype n = data->protectedIds.size();
        protected_->setLine(n > 0 ? countText(n, QStringLiteral("item"), QStringLiteral("items")) : QString());
    });
}

// At width 320 with the text scaled to 18 the tiles share a row; at width 299, or with the text at
// 21, they stack.
bool ReviewShortcuts::fitsInRow(int width) { return width >= 300 && scaledTextSize(14) <= 20; }

void ReviewShortcuts::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(fitsInRow(event->size().width()));
}

void ReviewShortcuts::arrange(bool inRow)
{
    // inRow_ starts as false, so without arranged_ a first request to stack would return before
    // the tiles are in the grid.
    if (arranged_ && inRow == inRow_)
        return;
    arranged_ = true;
    inRow_ = inRow;
    grid_->removeWidget(swipe_);
    grid_->removeWidget(protected_);
    grid_->addWidget(swipe_, 0, 0);
    grid_->addWidget(protected_, inRow ? 0 : 1, inRow ? 1 : 0);
    grid_->setColumnStretch(0, 1);
    // When stacked, column 1 is empty and must not take a share of the width.
    grid_->setColumnStretch(1, inRow ? 1 : 0);
}

}  // namespace bn
