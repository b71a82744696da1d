#include "app/features/system_cleanup/presentation/ActionCardGrid.h"

#include <QGridLayout>
#include <QResizeEvent>

#include "app/core/widgets/AppIcon.h"
#include "app/core/widgets/Card.h"
#include "app/core/widgets/ListRow.h"

namespace bn {

ActionCardGrid::ActionCardGrid(QWidget* parent) : QWidget(parent), grid_(new QGridLayout(this))
{
    setObjectName(QStringLiteral("action-card-grid"));
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(kGap);
    grid_->setVerticalSpacing(kGap);
}

int ActionCardGrid::columnsForWidth(int width) { return width >= kTwoColumnMinWidth ? 2 : 1; }

ListRow* ActionCardGrid::addAction(const QString& icon, const QString& title, const QString& subtitle)
{
    auto* card = new Card(0, 0, this);
    // Equal shares of the width, whatever the texts need.
    card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* row = new ListRow(icon, title, subtitle, new AppIcon(QStringLiteral("chevron_right"), 18), card);
    card->addWidget(row);
    const int index = int(cards_.size());
    cards_.push_back(card);
    rows_.push_back(row);
    grid_->addWidget(card, index / columns_, index % columns_);
    return row;
}

void ActionCardGrid::arrange(int columns)
{
    if (columns == columns_)
        return;
    columns_ = columns;
    for (QWidget* card : cards_)
        grid_->removeWidget(card);
    for (std::size_t i = 0; i < cards_.size(); ++i)
        grid_->addWidget(cards_[i], int(i) / columns, int(i) % columns);
    grid_->setColumnStretch(0, 1);
    grid_->setColumnStretch(1, columns == 2 ? 1 : 0);
    // Place the cards for the new width now rather than on the next event loop turn.
    grid_->activate();
}

void ActionCardGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(columnsForWidth(event->size().width()));
}

}  // namespace bn
