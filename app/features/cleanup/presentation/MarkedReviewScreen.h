#pragma once
// The photos marked in the photo review, looked at before anything is
// deleted: each with its thumbnail, name, size and date, ticked. Unticking one
// unmarks it (the photo review's marks follow through unmarked()); "Review
// deletion" hands the ticked photos to the removal confirmation. Photos that
// leave the scan (a deletion) leave the list; a deletion that leaves nothing
// marked closes the page.
//
//   auto* page = new MarkedReviewScreen(container, marked);
//   connect(page, &MarkedReviewScreen::unmarked, this, [this](const QString& uri) { ... });
//   pushPage(this, page);
#include <QWidget>

#include "app/core/state/ProviderContainer.h"
#include "app/services/media/MediaRecords.h"

class QLabel;
class QPushButton;

namespace bn {

class CardListView;
class CardRowModel;

class MarkedReviewScreen : public QWidget {
    Q_OBJECT
public:
    MarkedReviewScreen(ProviderContainer& container, QStringList marked, QWidget* parent = nullptr);

    const QStringList& marked() const { return marked_; }
    CardListView* list() const { return list_; }
    CardRowModel* rows() const { return model_; }
    QLabel* emptyLabel() const { return empty_; }
    QLabel* summaryLabel() const { return summary_; }
    QPushButton* reviewButton() const { return review_; }

Q_SIGNALS:
    void unmarked(const QString& uri);
    void previewRequested(const bn::MediaItem& item);

private:
    void render();

    ProviderContainer& container_;
    QStringList marked_;
    MediaItems shown_;
    CardRowModel* model_;
    CardListView* list_;
    QLabel* empty_;
    QLabel* summary_;
    QPushButton* review_;
};

}  // namespace bn
