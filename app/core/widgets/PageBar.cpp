/*
 * Builds the bar's row and wires its back button to closing the page. A click reaches closePageOf,
 * which looks up the enclosing PageStack and hands it the ancestor that is a page there; outside a
 * stack nothing happens.
 */
#include "app/core/widgets/PageBar.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/Buttons.h"
#include "app/core/widgets/ElidedLabel.h"
#include "app/core/widgets/PageStack.h"

namespace bn {

PageBar::PageBar(const QString& title, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("page-bar"));
    back_ = makeBackButton(this);
    back_->setToolTip(QStringLiteral("Back"));
    back_->setAccessibleName(QStringLiteral("Back"));
    title_ = new ElidedLabel(title, this);
    title_->setObjectName(QStringLiteral("page-bar-title"));
    applyTextStyle(title_, TextStyle::TitleLarge);
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(8, 8, 8, 8);
    layout_->setSpacing(8);
    layout_->addWidget(back_);
    layout_->addWidget(title_, 1);
    connect(back_, &QToolButton::clicked, this, [this] { closePageOf(this); });
}

void PageBar::setTitle(const QString& title) { title_->setFullText(title); }

void PageBar::addAction(QWidget* action)
{
    action->setParent(this);
    layout_->addWidget(action);
}

void closePageOf(QWidget* widget)
{
    PageStack* stack = PageStack::of(widget);
    if (!stack)
        return;
    // popPage looks pages up by index, so it needs the stack's direct child. Starting at the given
    // widget, the climb passes nested containers until the parent is the stack.
    QWidget* page = widget;
    while (page && page->parentWidget() != stack)
        page = page->parentWidget();
    if (page)
        stack->popPage(page);
}

}  // namespace bn
