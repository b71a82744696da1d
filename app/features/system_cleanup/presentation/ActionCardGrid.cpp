/*
 * Wraps a ColumnGrid and fills it one card at a time, each card holding a single row. The grid
 * calls columnsForWidth to choose its columns, and rows_ keeps the rows in the order of their
 * cards, so one index serves both.
 */
#include "app/features/system_cleanup/presentation/ActionCardGrid.h"

#include <QVBoxLayout>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/AppIcon.h"
#include "app/core/widgets/Card.h"
#include "app/core/widgets/ColumnGrid.h"
#include "app/core/widgets/ListRow.h"

namespace bn {

ActionCardGrid::ActionCardGrid(QWidget* parent)
    : QWidget(parent),
      grid_(new ColumnGrid(&ActionCardGrid::columnsForWidth, kGap, this))
{
    setObjectName(QStringLiteral("action-card-grid"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);
}

// The limit itself counts as wide: 640 gives 2 columns, 639 gives 1.
int ActionCardGrid::columnsForWidth(int width) { return width >= kTwoColumnMinWidth ? 2 : 1; }

int ActionCardGrid::columnCount() const { return grid_->columnCount(); }

QWidget* ActionCardGrid::card(int index) const { return grid_->items().at(std::size_t(index)); }

ListRow* ActionCardGrid::addAction(const QString& icon, const QString& title, const QString& subtitle)
{
    auto* card = new Card(0, 0);
    auto* row = new ListRow(icon, title, subtitle, new AppIcon(QStringLiteral("chevron_right"), 18), card);
    // Uses the theme's card radius so that the highlight follows the card's corners.
    row->setHighlightRadius(AppTheme::current().metrics().cardRadius);
    card->addWidget(row);
    rows_.push_back(row);
    grid_->addWidget(card);
    return row;
}

}  // namespace bn
