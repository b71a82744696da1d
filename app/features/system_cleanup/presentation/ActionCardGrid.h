#pragma once
// Action cards in a wrapping grid: each card one row with an icon, a title,
// a subtitle and a chevron. Two cards per row, in equal halves, when the grid
// is at least 640 wide, else one per row; 16 between cards either way. The
// rows take Tab focus and run on a click, Enter or Space.
#include <QWidget>
#include <vector>

namespace bn {

class ColumnGrid;
class ListRow;

class ActionCardGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 16;
    static constexpr int kTwoColumnMinWidth = 640;

    explicit ActionCardGrid(QWidget* parent = nullptr);

    // Adds a card after the others; connect to the row's clicked().
    ListRow* addAction(const QString& icon, const QString& title, const QString& subtitle);

    // Columns for a width: 2 or 1.
    static int columnsForWidth(int width);
    int columnCount() const;
    const std::vector<ListRow*>& rows() const { return rows_; }
    // The card that holds row `index`.
    QWidget* card(int index) const;

private:
    ColumnGrid* grid_;
    std::vector<ListRow*> rows_;
};

}  // namespace bn
