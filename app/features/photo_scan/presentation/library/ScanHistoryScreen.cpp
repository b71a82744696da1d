/*
 * Shows a card for each recorded scan, or an empty panel when there are none. The constructor lays
 * out the fixed widgets once, then watches the local data, and every notification replaces all the
 * cards with new ones built from the history. A click on the clear button touches no widget here:
 * it goes to the notifier, and the list changes only through the watch.
 */
#include "app/features/photo_scan/presentation/library/ScanHistoryScreen.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/widgets/Buttons.h"
#include "app/core/widgets/Card.h"
#include "app/core/widgets/EmptyPanel.h"
#include "app/core/widgets/ListRow.h"
#include "app/core/widgets/PageBar.h"
#include "app/core/widgets/PageContent.h"
#include "app/features/photo_scan/presentation/library/ScanHistoryText.h"
#include "app/services/LocalDataProviders.h"

namespace bn {

ScanHistoryScreen::ScanHistoryScreen(ProviderContainer& container, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("scan-history-screen"));
    bar_ = new PageBar(QStringLiteral("Recent scans"), this);
    clear_ = makeTextButton(QStringLiteral("Clear"));
    bar_->addAction(clear_);
    page_ = new PageContent(this);
    empty_ = new EmptyPanel(QStringLiteral("history"), QStringLiteral("No scans yet"),
                            QStringLiteral("Completed scans appear here."), nullptr, page_->column());
    list_ = new QWidget(page_->column());
    auto* listColumn = new QVBoxLayout(list_);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(10);
    page_->addWidget(empty_);
    page_->addWidget(list_);
    page_->addStretch();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar_);
    column->addWidget(page_, 1);

    // The click handler keeps this pointer, so the container has to outlive the screen.
    ProviderContainer* owner = &container;
    connect(clear_, &QPushButton::clicked, this, [owner] { owner->notifier(localDataProvider)->clearHistory(); });
    container.watch(localDataProvider, this, [this, listColumn](const auto& data) {
        // Each row was created inside its own card, so the card is what gets deleted. The old
        // pointers dangle from here on and must be cleared before new rows are added.
        for (ListRow* row : rows_)
            delete row->parentWidget();
        rows_.clear();
        for (const ScanSummary& summary : data->history) {
            auto* card = new Card(0, 0, list_);
            auto* row = new ListRow(QStringLiteral("check_circle_outline"), scanSummaryTitle(summary),
                                    scanSummarySubtitle(summary), nullptr, card);
            // Nothing is connected to these rows, so keyboard focus passes them by.
            row->setFocusPolicy(Qt::NoFocus);
            card->addWidget(row);
            listColumn->addWidget(card);
            rows_.push_back(row);
        }
        // The panel and the list swap places, and the clear button shows only while there is
        // history to clear.
        const bool empty = data->history.empty();
        clear_->setVisible(!empty);
        empty_->setVisible(empty);
        list_->setVisible(!empty);
    });
}

}  // namespace bn
