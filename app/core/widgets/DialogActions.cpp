/*
 * Lays out a dialog's buttons in one box layout whose direction flips between row and column. Each
 * resize compares the new width with what the buttons need side by side, and only a change of form
 * touches the layout.
 */
#include "app/core/widgets/DialogActions.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QResizeEvent>

namespace bn {
namespace {
constexpr int kSpacing = 8;
}

DialogActions::DialogActions(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("bnDialogActions"));
    layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(kSpacing);
    // This stretch stays item 0, ahead of the buttons; arrange() relies on that index.
    layout_->addStretch(1);
}

void DialogActions::addButton(QPushButton* button)
{
    buttons_.append(button);
    layout_->addWidget(button);
    updateGeometry();
}

QSize DialogActions::minimumSizeHint() const
{
    int widest = 0;
    int height = 0;
    for (const QPushButton* button : buttons_) {
        widest = std::max(widest, button->sizeHint().width());
        height += button->sizeHint().height() + (height > 0 ? kSpacing : 0);
    }
    // The column's height counts only once stacked: two buttons 36 high give 36 + 8 + 36 = 80.
    return {widest, stacked_ ? height : QWidget::minimumSizeHint().height()};
}

void DialogActions::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

void DialogActions::arrange(int width)
{
    int inRow = 0;
    for (const QPushButton* button : buttons_)
        inRow += button->sizeHint().width() + (inRow > 0 ? kSpacing : 0);
    // Buttons 100 and 120 wide need 100 + 8 + 120 = 228: at 228 they stay in a row, at 227 they
    // stack.
    const bool stacked = width < inRow;
    if (stacked == stacked_)
        return;
    stacked_ = stacked;
    layout_->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // The stretch that pushes the row to the right end has no place in a column.
    layout_->setStretch(0, stacked ? 0 : 1);
    for (QPushButton* button : buttons_)
        button->setSizePolicy(stacked ? QSizePolicy::Expanding : QSizePolicy::Minimum, QSizePolicy::Fixed);
    updateGeometry();
}

}  // namespace bn
