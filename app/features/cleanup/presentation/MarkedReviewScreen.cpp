/*
 * Shows the marked photos as ticked card rows and passes the remaining ones to the removal
 * confirmation. The constructor builds the widgets once, and render() then refreshes everything
 * that changes: at the end of construction, after an untick, and when the scan or the local data
 * changes. render() filters marked_ and fills shown_ in the same pass, so row n of the model is
 * shown_[n], and the row handlers depend on that match. The page deletes nothing itself. It gives
 * its uris to confirmRemoval() and learns of the result through the scan it watches.
 */
#include "app/features/cleanup/presentation/MarkedReviewScreen.h"

#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/theme/AppTheme.h"
#include "app/core/utils/ByteFormat.h"
#include "app/core/widgets/BodyScroll.h"
#include "app/core/widgets/CardListView.h"
#include "app/core/widgets/CardPictures.h"
#include "app/core/widgets/CardRowDelegate.h"
#include "app/core/widgets/CardRowModel.h"
#include "app/core/widgets/PageBar.h"
#include "app/features/cleanup/presentation/MediaRows.h"
#include "app/features/cleanup/presentation/RemovalConfirmation.h"
#include "app/features/cleanup/presentation/ReviewDeletionBar.h"
#include "app/features/photo_scan/application/DeletionGuard.h"
#include "app/features/photo_scan/application/ScanController.h"
#include "app/services/LocalDataProviders.h"
#include "app/services/media/MediaThumbnailLoader.h"

namespace bn {

namespace {

constexpr int kThumbnailSide = 64;

}  // namespace

MarkedReviewScreen::MarkedReviewScreen(ProviderContainer& container, QStringList marked, QWidget* parent)
    : QWidget(parent),
      container_(container),
      marked_(std::move(marked))
{
    setObjectName(QStringLiteral("marked-review-screen"));
    auto* titleBar = new PageBar(QStringLiteral("Marked for deletion"), this);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(12);
    auto* intro = new QLabel(QStringLiteral("Untick a photo to keep it. Nothing is deleted until you confirm."), body);
    intro->setWordWrap(true);
    applyTextStyle(intro, TextStyle::BodyMedium, AppTheme::colors().onSurfaceVariant);
    empty_ = new QLabel(QStringLiteral("No photos are marked."), body);
    empty_->setWordWrap(true);
    model_ = new CardRowModel(this);
    list_ = new CardListView(body);
    list_->setCardModel(model_);
    list_->setPictures(new CardPictures(kThumbnailSide, mediaThumbnailLoader(container), list_));
    list_->cardDelegate()->setLineLimits(2, 2);
    column->addWidget(intro);
    column->addWidget(empty_);
    column->addWidget(list_);
    column->addStretch(1);
    QScrollArea* scroll = makeBodyScroll(body, this);

    const ReviewDeletionBar bottom = makeReviewDeletionBar(this);
    QWidget* bottomBar = bottom.bar;
    summary_ = bottom.summary;
    review_ = bottom.review;

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(titleBar);
    page->addWidget(scroll, 1);
    page->addWidget(bottomBar);

    // Each row here is drawn ticked, so the only change to act on is a tick being taken away. The
    // range check covers a row number that no longer matches the current list.
    connect(model_, &CardRowModel::toggleRequested, this, [this](int row, bool on) {
        if (on || row < 0 || row >= int(shown_.size()))
            return;
        // Taken as a copy because render() clears shown_, which would leave a reference dangling.
        const QString uri = shown_[std::size_t(row)].uri;
        marked_.removeAll(uri);
        Q_EMIT unmarked(uri);
        render();
    });
    connect(list_, &CardListView::pictureActivated, this, [this](int row) {
        if (row >= 0 && row < int(shown_.size()))
            Q_EMIT previewRequested(shown_[std::size_t(row)]);
    });
    // Once everything marked is gone, the page has done its job: back to the review.
    connect(review_, &QPushButton::clicked, this, [this] {
        // The confirmation can finish after this page has been deleted, so the continuation holds
        // a guarded pointer instead of this.
        QPointer<MarkedReviewScreen> self(this);
        confirmRemoval(this, container_, marked_).then([self](const Result<void>&) {
            // marked_ becomes empty when render() drops the photos that left the scan. After a
            // cancel or a partial deletion some marks remain and the page stays open.
            if (self && self->marked_.isEmpty())
                closePageOf(self);
        });
    });
    container_.watch(scanControllerProvider, this, [this](const auto&) { render(); });
    container_.watch(localDataProvider, this, [this](const auto&) { render(); });
    render();
}

void MarkedReviewScreen::render()
{
    const auto scan = container_.read(scanControllerProvider);
    const auto local = container_.read(localDataProvider);
    // Photos that left the scan, or became protected, are no longer marked.
    QHash<QString, MediaItem> present;
    // Without a scan result nothing is put in present, so the loop below drops all marks and the
    // empty text appears.
    if (scan->result)
        for (const MediaItem& item : selectedItems(*scan->result, marked_))
            present.insert(item.uri, item);
    QStringList kept;
    shown_.clear();
    // Walking marked_ rather than the scan keeps the order in which the uris were handed over.
    // With a, b, c marked and b now protected, both kept and shown_ end up as a, c.
    for (const QString& uri : marked_)
        if (const auto it = present.constFind(uri); it != present.cend() && !local->protectedIds.contains(uri)) {
            kept << uri;
            shown_.push_back(*it);
        }
    marked_ = kept;

    // Ticks are locked while the scan is busy or the protected ids are not loaded yet, because a
    // change made then would rest on incomplete data.
    const bool mayTick = !scan->isBusy() && local->loaded;
    // The folder line is added just to photos whose name is in this set, computed over the shown
    // photos alone, so it can come and go as rows are unticked.
    const QSet<QString> repeated = repeatedNames(shown_);
    std::vector<CardRow> rows;
    for (const MediaItem& item : shown_)
        rows.push_back(
            mediaCardRow(item, {.folder = repeated.contains(item.name), .checked = true, .checkable = mayTick}));
    model_->setRows(std::move(rows));
    list_->setVisible(!shown_.empty());
    empty_->setVisible(shown_.empty());
    summary_->setText(selectionSummary(shown_));
    review_->setEnabled(mayTick && !shown_.empty());
}

}  // namespace bn
