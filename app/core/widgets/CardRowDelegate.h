#pragma once
// Paints a CardRowModel row as a card of the theme: the icon at the top left,
// the title (title-medium) over its secondary lines (the first body-medium,
// the others body-small) and the outcome sentence in the error colour, all
// wrapped to the width (or fitted to a few lines, setLineLimits), and the tick
// at the right unless the row shows none. Rows are 10 px apart.
//
// Wrapping text is what laying out a long list costs: the delegate keeps the
// height of every row it measured, by the row's texts, for the last two
// widths, so a list laid out again (a new scan with the same folders, an
// outcome on one row, the page's scroll bar coming and going) measures only
// rows it has not seen.
//
// With pictures (setPictures), the card's leading slot is a square of the
// pictures' side on every row, so texts line up and a row is as tall while
// its picture loads as after: a row with a picture key shows the picture once
// loaded, else its icon on a tinted square; a row without one shows its icon
// in the slot. The picture is asked for only when its row is painted.
//
// A click anywhere on a checkable card asks for the other tick (through the
// model's setData); a click on a row's picture sends pictureActivated instead.
// Keys are the view's (see CardListView).
#include <QHash>
#include <QModelIndex>
#include <QStyledItemDelegate>

class QMouseEvent;

namespace bn {

class CardPictures;

class CardRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kGap = 10;  // between two cards

    explicit CardRowDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the tick is drawn inside a row's rectangle (for tests and the view).
    QRect checkRect(const QRect& rowRect) const;
    // Room kept free at the card's right edge, after the tick, for a
    // subclass's own buttons; the texts wrap before it.
    void setTrailingWidth(int width) { trailing_ = width; }
    int trailingWidth() const { return trailing_; }
    // The pictures the rows' picture keys name (not owned); null: icons only.
    void setPictures(CardPictures* pictures);
    CardPictures* pictures() const { return pictures_; }
    // Where the picture (or the icon) is drawn inside a row's rectangle.
    QRect pictureRect(const QRect& rowRect) const;
    // At most `titleLines` lines of title and `otherLines` of each secondary
    // line, fitted with an ellipsis in the middle (see FittedText); 0: the
    // whole text, wrapped at word boundaries. With `lastLinePath` the last
    // secondary line is a path that loses its first folders instead (fitPath).
    void setLineLimits(int titleLines, int otherLines, bool lastLinePath = false);
    // The width the texts of a row of this width are laid out in.
    int textWidthFor(int rowWidth) const;

Q_SIGNALS:
    // A click on the picture of a row that has a picture key.
    void pictureActivated(const QModelIndex& index);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    static constexpr qsizetype kMaxCachedHeights = 200000;  // per width
    struct Heights {
        int width = -1;
        QHash<QString, int> byTexts;
    };
    QHash<QString, int>& heightsFor(int width) const;
    int slotSize() const;
    void paintSlot(QPainter* painter, const QRect& slot, const QModelIndex& index) const;
    bool onPicture(const QMouseEvent* event, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    int checkSize_ = 18;
    mutable Heights heights_[2];
    mutable int recent_ = 0;
    int radius_ = 14;
    int trailing_ = 0;
    int titleLines_ = 0;
    int otherLines_ = 0;
    bool lastLinePath_ = false;
    CardPictures* pictures_ = nullptr;
    bool pictureDoubleClick_ = false;
};

}  // namespace bn
