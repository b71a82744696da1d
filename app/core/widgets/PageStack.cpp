/*
 * Keeps pages as a stack in a QStackedWidget, with index 0 as the root and the last index on top.
 * Closing goes through popPage, which moves focus to the uncovered page and reports the new depth.
 */
#include "app/core/widgets/PageStack.h"

#include <QKeyEvent>

namespace bn {

PageStack::PageStack(QWidget* root, QWidget* parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("page-stack"));
    addWidget(root);
}

PageStack* PageStack::of(const QWidget* widget)
{
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(w))
            return stack;
    return nullptr;
}

void PageStack::push(QWidget* page)
{
    addWidget(page);
    setCurrentWidget(page);
    page->setFocus(Qt::OtherFocusReason);
    Q_EMIT depthChanged(count());
}

void PageStack::pop()
{
    if (count() > 1)
        popPage(widget(count() - 1));
}

void PageStack::popPage(QWidget* page)
{
    const int index = indexOf(page);
    // Covers the root at 0 and a widget that is not a page here at -1.
    if (index < 1)
        return;
    // With four pages and index 2, pages 3 and 2 go and page 1 shows. Deletion is deferred since a
    // page may still be handling the click that closed it.
    while (count() > index) {
        QWidget* last = widget(count() - 1);
        removeWidget(last);
        last->hide();
        last->deleteLater();
    }
    setCurrentIndex(count() - 1);
    if (QWidget* now = currentWidget())
        now->setFocus(Qt::OtherFocusReason);
    Q_EMIT depthChanged(count());
}

void PageStack::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && count() > 1) {
        pop();
        return;
    }
    QStackedWidget::keyPressEvent(event);
}

bool pushPage(const QWidget* context, QWidget* page)
{
    if (PageStack* stack = PageStack::of(context)) {
        stack->push(page);
        return true;
    }
    delete page;
    return false;
}

}  // namespace bn
