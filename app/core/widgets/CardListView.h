#pragma once
// A list of selectable cards (CardRowModel + CardRowDelegate) that lives in a
// page's scrolling column: it is as tall as its rows and never scrolls
// itself, so the page scrolls the list together with what is above it. Only
// the rows in view are painted, and laying out is linear in the row count,
// so lists of many thousands of rows stay quick.
//
// Rows are laid out in batches, one per event loop turn: the list grows to
// its full height over a few turns, and anything that needs a row's place
// (rowRect, layoutNow, the keys) lays out the rest first.
//
// Keys: Up and Down (Home, End) move the current row, Page Up and Page Down
// by one screen of the enclosing scroll area, which brings the row into view; Space, Enter and Return ask for the other
// tick of the current row. A click anywhere on a checkable card does too.
// Shift+F10, like the menu key, opens the context menu at the current row.
//
// With pictures (setPictures), rows load their pictures as they come into
// view (see CardRowDelegate and CardPictures) and repaint when one arrives; a
// click on a row's picture sends pictureActivated.
#include <QListView>

class QScrollArea;

namespace bn {

class CardPictures;
class CardRowDelegate;
class CardRowModel;

class CardListView : public QListView {
    Q_OBJECT
public:
    explicit CardListView(QWidget* parent = nullptr);

    // Sets the model (not owned); the view shows it with a CardRowDelegate.
    void setCardModel(CardRowModel* model);
    CardRowDelegate* cardDelegate() const { return delegate_; }
    // The pictures the rows' picture keys name (not owned; it must outlive
    // the view or be set back to null first).
    void setPictures(CardPictures* pictures);

    // Where a row is drawn, in viewport coordinates (lays out first when due).
    QRect rowRect(int row);
    // Lays out every row now instead of over the next event loop turns.
    void layoutNow();
    // Whether every row has its place (false while batches are still to come).
    bool laidOut() const;

    void doItemsLayout() override;

Q_SIGNALS:
    // A click on the picture of this row.
    void pictureActivated(int row);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

private:
    static constexpr int kLayoutBatch = 200;  // rows measured per turn

    QScrollArea* enclosingArea() const;
    void fitHeight();
    void revealCurrent();

    CardRowModel* model_ = nullptr;
    CardRowDelegate* delegate_ = nullptr;
    QMetaObject::Connection pictureLoads_;
};

}  // namespace bn
