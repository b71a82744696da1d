#pragma once
// Draws a mail row as a card: a leading checkbox, the subject (at most two
// lines, cut with an ellipsis) and the subtitle (at most three lines). A
// click on the card or Space toggles the checkbox.
#include <QStyledItemDelegate>

namespace bn {

class MailCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kTitleLines = 2;
    static constexpr int kSubtitleLines = 3;

    using QStyledItemDelegate::QStyledItemDelegate;

    // `text` broken into at most `maxLines` lines of `width`, the last cut with "…".
    static QStringList fitLines(const QString& text, const QFont& font, int width, int maxLines);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    struct Layout;
    Layout layout(const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

}  // namespace bn
