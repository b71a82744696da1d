#include "app/core/widgets/CardListView.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <algorithm>

#include "app/core/widgets/CardPictures.h"
#include "app/core/widgets/CardRowDelegate.h"
#include "app/core/widgets/CardRowModel.h"

namespace bn {

CardListView::CardListView(QWidget* parent) : QListView(parent), delegate_(new CardRowDelegate(this))
{
    setItemDelegate(delegate_);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(false);
    // Long lists are laid out a batch per event loop turn, so the page keeps
    // answering while a first layout measures thousands of rows.
    setLayoutMode(QListView::Batched);
    setBatchSize(kLayoutBatch);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(0);
    // The page shows between the cards.
    viewport()->setAutoFillBackground(false);
    connect(delegate_, &CardRowDelegate::pictureActivated, this,
            [this](const QModelIndex& index) { Q_EMIT pictureActivated(index.row()); });
}

void CardListView::setPictures(CardPictures* pictures)
{
    disconnect(pictureLoads_);
    delegate_->setPictures(pictures);
    if (pictures) {
        pictureLoads_ = connect(pictures, &CardPictures::loaded, this, [this](const QString& key) {
            if (!model_)
                return;
            for (int row : model_->rowsWithPicture(key))
                viewport()->update(visualRect(model_->index(row)));
        });
    }
    scheduleDelayedItemsLayout();  // the picture slot sets the rows' least height
}

void CardListView::setCardModel(CardRowModel* model)
{
    model_ = model;
    setModel(model);
}

void CardListView::doItemsLayout()
{
    QListView::doItemsLayout();
    fitHeight();
}

void CardListView::layoutNow()
{
    executeDelayedItemsLayout();
    if (laidOut())
        return;
    // The rest at once; the batches still to come then find nothing to do.
    setLayoutMode(QListView::SinglePass);
    doItemsLayout();
    setLayoutMode(QListView::Batched);
}

bool CardListView::laidOut() const
{
    const int rows = model_ ? model_->rowCount() : 0;
    return rows == 0 || visualRect(model_->index(rows - 1)).isValid();
}

void CardListView::timerEvent(QTimerEvent* event)
{
    QListView::timerEvent(event);
    fitHeight();  // a batch of rows may have been laid out
}

QRect CardListView::rowRect(int row)
{
    layoutNow();
    return model_ ? visualRect(model_->index(row)) : QRect();
}

void CardListView::fitHeight()
{
    const int rows = model_ ? model_->rowCount() : 0;
    const int height = rows > 0 ? contentsSize().height() + 2 * frameWidth() : 0;
    if (height != this->height() || minimumHeight() != height)
        setFixedHeight(std::min(height, QWIDGETSIZE_MAX));
}

void CardListView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // Texts wrap to the width: a new width gives new row heights.
    if (event->size().width() != event->oldSize().width())
        scheduleDelayedItemsLayout();
}

void CardListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    QListView::dataChanged(topLeft, bottomRight, roles);
    if (roles.isEmpty() || roles.size() > 1 || roles.first() != Qt::CheckStateRole)
        scheduleDelayedItemsLayout();  // a new text may change the row's height
}

void CardListView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Select:
    case Qt::Key_Enter:
    case Qt::Key_Return: {
        const QModelIndex current = currentIndex();
        const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && current.isValid() && (current.flags() & Qt::ItemIsUserCheckable)) {
            const bool on = current.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
            model()->setData(current, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
            event->accept();
            return;
        }
        event->ignore();  // Enter on a row that cannot change goes to the page
        return;
    }
    case Qt::Key_F10:
        // Shift+F10 opens the current row's menu, as the menu key does.
        if (event->modifiers() == Qt::ShiftModifier && currentIndex().isValid()) {
            const QPoint at = viewport()->mapTo(this, visualRect(currentIndex()).center());
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, mapToGlobal(at));
            QCoreApplication::sendEvent(this, &menu);
            event->accept();
            return;
        }
        [[fallthrough]];
    default: {
        const QModelIndex before = currentIndex();
        QListView::keyPressEvent(event);
        if (currentIndex() != before && currentIndex().isValid())
            revealCurrent();
    }
    }
}

QScrollArea* CardListView::enclosingArea() const
{
    for (QWidget* parent = parentWidget(); parent; parent = parent->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(parent);
        if (area && area->widget())
            return area;
    }
    return nullptr;
}

QModelIndex CardListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    QScrollArea* area = enclosingArea();
    if ((action != MovePageUp && action != MovePageDown) || !area || !model_ || model_->rowCount() == 0)
        return QListView::moveCursor(action, modifiers);
    // The list is as tall as its rows: one screen is what the page shows.
    layoutNow();
    const QModelIndex current = currentIndex().isValid() ? currentIndex() : model_->index(0);
    const QRect from = visualRect(current);
    const int screen = area->viewport()->height();
    const int y =
        std::clamp(from.center().y() + (action == MovePageDown ? screen : -screen), 0, contentsSize().height() - 1);
    const QModelIndex target = indexAt(QPoint(from.center().x(), y));
    if (target.isValid())
        return target;
    return model_->index(action == MovePageDown ? model_->rowCount() - 1 : 0);
}

void CardListView::revealCurrent()
{
    QScrollArea* area = enclosingArea();
    if (!area)
        return;
    const QRect row = rowRect(currentIndex().row());
    const QPoint centre = viewport()->mapTo(area->widget(), row.center());
    area->ensureVisible(centre.x(), centre.y(), 0, row.height() / 2 + 8);
}

}  // namespace bn
