#pragma once
// Widgets in rows of equal columns whose number follows the grid's width:
// each item takes (width - gaps between columns) / columns, whatever its
// text would like, and the items fill the rows in order.
//
//   auto* grid = new ColumnGrid([](int w) { return w >= 640 ? 2 : 1; }, 16);
//   grid->addWidget(card);
#include <QWidget>
#include <functional>
#include <vector>

class QGridLayout;

namespace bn {

class ColumnGrid : public QWidget {
    Q_OBJECT
public:
    using Columns = std::function<int(int width)>;

    ColumnGrid(Columns columnsForWidth, int gap, QWidget* parent = nullptr);

    // The grid owns `item` from now on.
    void addWidget(QWidget* item);
    // Deletes every item.
    void clear();

    const std::vector<QWidget*>& items() const { return items_; }
    int columnCount() const { return columns_; }

Q_SIGNALS:
    // The items were placed in `columns` columns.
    void arranged(int columns);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int columns);

    Columns columnsForWidth_;
    QGridLayout* grid_;
    std::vector<QWidget*> items_;
    int columns_ = 0;
};

}  // namespace bn
