/*
 * Arranges a title block and a trailing widget in one QBoxLayout that switches between a row and a
 * column. Both setTrailing and resizeEvent lead to arrange, which refills the layout from texts_
 * and trailing_ and records the form in stacked_.
 */
#include "app/core/widgets/ProductHeader.h"

#include "app/core/theme/AppTheme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QResizeEvent>

namespace bn {

ProductHeader::ProductHeader(const QString& title, const QString& subtitle, QWidget* trailing, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bnProductHeader"));
    layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSizeConstraint(QLayout::SetNoConstraint);

    texts_ = new QWidget(this);
    auto* textColumn = new QVBoxLayout(texts_);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(7);
    title_ = new QLabel(texts_);
    title_->setObjectName(QStringLiteral("bnProductHeaderTitle"));
    title_->setWordWrap(true);
    applyTextStyle(title_, TextStyle::HeadlineLarge, AppTheme::colors().onSurface);
    subtitle_ = new QLabel(texts_);
    subtitle_->setObjectName(QStringLiteral("bnProductHeaderSubtitle"));
    subtitle_->setWordWrap(true);
    applyTextStyle(subtitle_, TextStyle::BodyMedium, AppTheme::colors().onSurfaceVariant);
    textColumn->addWidget(title_);
    textColumn->addWidget(subtitle_);

    setTitle(title);
    setSubtitle(subtitle);
    setTrailing(trailing);
    // trailing_ starts out null, so setTrailing(nullptr) returned early without arranging
    // anything.
    if (layout_->count() == 0)
        arrange(stacked_);  // no trailing widget: the texts alone
}

void ProductHeader::setTitle(const QString& title)
{
    title_->setText(title);
    setAccessibleName(title);
}

void ProductHeader::setSubtitle(const QString& subtitle)
{
    subtitle_->setText(subtitle);
    subtitle_->setVisible(!subtitle.isEmpty());
    setAccessibleDescription(subtitle);
}

void ProductHeader::setTrailing(QWidget* trailing)
{
    if (trailing_ == trailing)
        return;
    if (trailing_)
        trailing_->deleteLater();
    trailing_ = trailing;
    if (trailing_)
        trailing_->setParent(this);
    arrange(stacked_);
}

QSize ProductHeader::minimumSizeHint() const
{
    QSize size = QWidget::minimumSizeHint();
    // The row's own minimum would add both widths and the gap, which could keep the header from
    // getting narrow enough to stack. Texts of 200 and a trailing view of 150 need 370 in a row
    // but 200 here.
    int width = texts_->minimumSizeHint().width();
    if (trailing_)
        width = std::max(width, trailing_->minimumSizeHint().expandedTo(trailing_->minimumSize()).width());
    size.setWidth(width);
    return size;
}

void ProductHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A width of 559 stacks and 560 gives the row; arranging again is skipped while the form stays
    // the same.
    const bool stacked = event->size().width() < kRowMinWidth;
    if (stacked != stacked_)
        arrange(stacked);
}

void ProductHeader::arrange(bool stacked)
{
    stacked_ = stacked;
    // takeAt hands over the layout items, and deleting these leaves the widgets alive to be added
    // again.
    while (layout_->count() > 0)
        delete layout_->takeAt(0);
    if (stacked) {
        layout_->setDirection(QBoxLayout::TopToBottom);
        layout_->setSpacing(16);
        layout_->addWidget(texts_);
        if (trailing_)
            layout_->addWidget(trailing_, 0, Qt::AlignLeft);
    } else {
        layout_->setDirection(QBoxLayout::LeftToRight);
        layout_->setSpacing(20);
        layout_->addWidget(texts_, 1);
        if (trailing_)
            layout_->addWidget(trailing_, 0, Qt::AlignVCenter);
    }
    // setParent hides a widget, so a new trailing view must be shown explicitly.
    if (trailing_)
        trailing_->show();
}

}  // namespace bn
