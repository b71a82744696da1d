/*
 * Arranges one label and two buttons in nested box layouts that are emptied and refilled when the
 * width calls for another form. Each resize reaches arrange(), which compares the wanted form with
 * the one kept in stacked_ and buttonsWrapped_ and returns early when they match. The setters
 * store an action and enable its button in one step, and a click reads whichever action is stored
 * at that moment.
 */
#include "app/core/widgets/ProductSelectionBar.h"

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/Buttons.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

namespace bn {
namespace {
constexpr int kMargin = 18;
}

ProductSelectionBar::ProductSelectionBar(const QString& summary, const QString& reviewLabel, Action deselect,
                                         Action review, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("bnProductSelectionBar"));
    setAccessibleName(QStringLiteral("Selection"));
    setFrameShape(QFrame::NoFrame);
    auto* outer = new QHBoxLayout(this);
    // 1 more at the top for the border line.
    outer->setContentsMargins(0, 1, 0, 0);
    // The layout does not force a minimum size taken from its present arrangement;
    // minimumSizeHint() reports the width the bar can shrink to.
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    outer->setSpacing(0);
    content_ = new QWidget(this);
    content_->setMaximumWidth(kMaxContentWidth);
    // The spacers have no stretch, so they share just what the content cannot take: a bar 1400
    // wide gives the content 1120 and leaves 140 on each side, which centres it.
    outer->addStretch(0);
    outer->addWidget(content_, 1);
    outer->addStretch(0);

    contentLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, content_);
    contentLayout_->setContentsMargins(kMargin, kMargin, kMargin, kMargin);

    summary_ = new QLabel(content_);
    summary_->setObjectName(QStringLiteral("bnSelectionSummary"));
    summary_->setWordWrap(true);
    applyTextStyle(summary_, TextStyle::TitleSmall, AppTheme::colors().onSurface);

    buttons_ = new QWidget(content_);
    buttonsLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, buttons_);
    buttonsLayout_->setContentsMargins(0, 0, 0, 0);
    deselect_ = makeTextButton(QStringLiteral("Deselect all"), buttons_);
    deselect_->setObjectName(QStringLiteral("bnDeselectAllButton"));
    review_ = makeFilledButton(reviewLabel, buttons_);
    review_->setObjectName(QStringLiteral("bnReviewButton"));
    connect(deselect_, &QPushButton::clicked, this, [this] {
        // The call goes through a copy, so an action that replaces itself with setDeselectAction()
        // does not destroy the function while it runs.
        if (const Action action = deselectAction_)
            action();
    });
    connect(review_, &QPushButton::clicked, this, [this] {
        if (const Action action = reviewAction_)
            action();
    });

    setSummary(summary);
    setDeselectAction(std::move(deselect));
    setReviewAction(std::move(review));
    // Puts the widgets into their layouts so that size hints count them before the first resize;
    // the width used here is not yet a laid-out one.
    arrange(width());
    arranged_ = false;  // decide again at the first real size
}

void ProductSelectionBar::setSummary(const QString& summary)
{
    summary_->setText(summary);
    setAccessibleDescription(summary);
}

void ProductSelectionBar::setDeselectAction(Action action)
{
    deselectAction_ = std::move(action);
    // An empty std::function converts to false, so passing {} turns the button off.
    deselect_->setEnabled(bool(deselectAction_));
}

void ProductSelectionBar::setReviewAction(Action action)
{
    reviewAction_ = std::move(action);
    review_->setEnabled(bool(reviewAction_));
}

QSize ProductSelectionBar::minimumSizeHint() const
{
    // The height comes from the present arrangement. The width is replaced, because a row would
    // report the sum of its parts and keep the bar from ever getting narrow enough to stack.
    QSize size = QFrame::minimumSizeHint();
    const int widest = std::max({summary_->minimumSizeHint().width(), deselect_->minimumSizeHint().width(),
                                 review_->minimumSizeHint().width()});
    size.setWidth(widest + 2 * kMargin);
    return size;
}

void ProductSelectionBar::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    arrange(event->size().width());
}

void ProductSelectionBar::arrange(int width)
{
    const bool stacked = width < kRowMinWidth;
    // The buttons wrap (runs 8 apart) when they do not fit side by side.
    const int available = std::min(width, kMaxContentWidth) - 2 * kMargin;
    // The 12 must match the unwrapped button spacing set below. At width 400 the space is 400 - 36
    // = 364, so buttons of 200 and 160 need 372 and wrap.
    const int sideBySide = deselect_->sizeHint().width() + 12 + review_->sizeHint().width();
    const bool wrapped = stacked && sideBySide > available;
    if (arranged_ && stacked == stacked_ && wrapped == buttonsWrapped_)
        return;
    arranged_ = true;
    stacked_ = stacked;
    buttonsWrapped_ = wrapped;

    // Deleting a layout item leaves its widget alive, since the widget belongs to its parent; the
    // same buttons are added again below.
    while (buttonsLayout_->count() > 0)
        delete buttonsLayout_->takeAt(0);
    buttonsLayout_->setDirection(wrapped ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    buttonsLayout_->setSpacing(wrapped ? 8 : 12);
    buttonsLayout_->addWidget(deselect_, 0, Qt::AlignCenter);
    buttonsLayout_->addWidget(review_, 0, Qt::AlignCenter);

    while (contentLayout_->count() > 0)
        delete contentLayout_->takeAt(0);
    if (stacked) {
        contentLayout_->setDirection(QBoxLayout::TopToBottom);
        contentLayout_->setSpacing(12);
        contentLayout_->addWidget(summary_, 0, Qt::AlignHCenter);
        contentLayout_->addWidget(buttons_, 0, Qt::AlignHCenter);
    } else {
        contentLayout_->setDirection(QBoxLayout::LeftToRight);
        contentLayout_->setSpacing(16);
        // The stretch gives the summary all spare width and pushes the buttons to the right edge.
        contentLayout_->addWidget(summary_, 1, Qt::AlignVCenter);
        contentLayout_->addWidget(buttons_, 0, Qt::AlignVCenter);
    }
}

void ProductSelectionBar::paintEvent(QPaintEvent*)
{
    const ColorScheme& c = AppTheme::colors();
    QPainter painter(this);
    painter.fillRect(rect(), c.surface);
    // The line falls in the one-pixel top margin that the constructor reserves, so the content
    // does not cover it.
    painter.fillRect(QRect(0, 0, width(), 1), c.outlineVariant);
}

}  // namespace bn
