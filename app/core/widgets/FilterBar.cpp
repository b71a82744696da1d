/*
 * Arranges filter views in two ways: a bar that switches between a row of equal shares and a
 * column, and a strip that keeps one row and scrolls. The bar chooses its form from its width and
 * the text size, and rebuilds its layout only when the form changes.
 */
#include "app/core/widgets/FilterBar.h"

#include "app/core/theme/TypeScale.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

namespace bn {

FilterBar::FilterBar(const QList<QWidget*>& views, QWidget* parent) : QWidget(parent), views_(views)
{
    setObjectName(QStringLiteral("bnFilterBar"));
    setAccessibleName(QStringLiteral("Filters"));
    layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    layout_->setContentsMargins(0, 12, 0, 12);
    layout_->setSpacing(12);
    layout_->setSizeConstraint(QLayout::SetNoConstraint);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    for (QWidget* view : views_)
        if (view)
            view->setParent(this);
    views_.removeAll(nullptr);
    // The final width is not known yet, so only the text size decides here; the first resize
    // brings the width in.
    arrange(scaledTextSize(14) > kLargestRowTextSize);
}

void FilterBar::rearrange()
{
    // At 300 wide with text at 21 the bar is still a row; at 299, or with larger text, it stacks.
    const bool stacked = width() < kRowMinWidth || scaledTextSize(14) > kLargestRowTextSize;
    if (stacked != stacked_)
        arrange(stacked);
}

QSize FilterBar::minimumSizeHint() const
{
    QSize size = QWidget::minimumSizeHint();
    int width = 0;
    // The widest view counts, not the sum: views of 120 and 150 give 150, so the bar can shrink
    // far enough to stack.
    for (const QWidget* view : views_)
        width = std::max(width, view->minimumSizeHint().width());
    size.setWidth(width);
    return size;
}

void FilterBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    rearrange();
}

void FilterBar::arrange(bool stacked)
{
    stacked_ = stacked;
    // Deletes only the layout items; the views stay alive as children of the bar and are added
    // again below.
    while (layout_->count() > 0)
        delete layout_->takeAt(0);
    layout_->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    for (QWidget* view : views_) {
        // Equal shares in a row: what a view would like plays no part.
        QSizePolicy policy = view->sizePolicy();
        policy.setHorizontalPolicy(stacked ? QSizePolicy::Preferred : QSizePolicy::Ignored);
        policy.setHorizontalStretch(stacked ? 0 : 1);
        view->setSizePolicy(policy);
        layout_->addWidget(view, stacked ? 0 : 1);
        // Taking a new parent hides a widget, so it has to be shown explicitly.
        view->show();
    }
}

FilterStrip::FilterStrip(const QList<QWidget*>& views, QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("bnFilterStrip"));
    setAccessibleName(QStringLiteral("Filters"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row_ = new QWidget;
    row_->setObjectName(QStringLiteral("bnFilterStripRow"));
    auto* layout = new QHBoxLayout(row_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (QWidget* view : views)
        if (view)
            layout->addWidget(view);
    // Takes the spare width, so the views stay together at the leading end.
    layout->addStretch(1);
    setWidget(row_);
}

QSize FilterStrip::sizeHint() const
{
    const QSize content = row_->sizeHint();
    // Room for the scroll bar is always included, so it does not cover the views when it appears:
    // a row 32 high and a bar of 12 give 44.
    return {content.width(), content.height() + horizontalScrollBar()->sizeHint().height()};
}

QSize FilterStrip::minimumSizeHint() const { return {0, sizeHint().height()}; }

void FilterStrip::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    if (event->size().width() == event->oldSize().width())
        return;
    // After the row has its new width too.
    QTimer::singleShot(0, this, [this] {
        // isVisible() also holds for a chip scrolled out of sight; only one in a hidden parent or
        // hidden itself is passed over. The first checked chip wins.
        for (QAbstractButton* chip : row_->findChildren<QAbstractButton*>())
            if (chip->isChecked() && chip->isVisible())
                return ensureWidgetVisible(chip, 8, 0);
    });
}

}  // namespace bn
