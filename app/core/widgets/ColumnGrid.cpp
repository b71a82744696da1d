#include "app/core/widgets/ColumnGrid.h"

#include <QGridLayout>
#include <QResizeEvent>
#include <algorithm>

namespace bn {

ColumnGrid::ColumnGrid(Columns columnsForWidth, int gap, QWidget* parent)
    : QWidget(parent),
      columnsForWidth_(std::move(columnsForWidth)),
      grid_(new QGridLayout(this))
{
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(gap);
    grid_->setVerticalSpacing(gap);
}

void ColumnGrid::addWidget(QWidget* item)
{
    // Equal shares of the width, whatever the item's text needs.
    QSizePolicy policy = item->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    item->setSizePolicy(policy);
    item->setParent(this);
    items_.push_back(item);
    columns_ = 0;  // place them all again
    arrange(std::max(1, columnsForWidth_(width())));
}

void ColumnGrid::clear()
{
    for (QWidget* item : items_)
        delete item;
    items_.clear();
    columns_ = 0;
}

void ColumnGrid::arrange(int columns)
{
    if (columns == columns_)
        return;
    for (int c = 0; c < grid_->columnCount(); ++c)
        grid_->setColumnStretch(c, 0);
    columns_ = columns;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        grid_->removeWidget(items_[i]);
        grid_->addWidget(items_[i], int(i) / columns, int(i) % columns);
    }
    for (int c = 0; c < columns; ++c)
        grid_->setColumnStretch(c, 1);
    // Place the items for the new width now rather than on the next event loop turn.
    grid_->activate();
    Q_EMIT arranged(columns);
}

void ColumnGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(std::max(1, columnsForWidth_(event->size().width())));
}

}  // namespace bn
