#pragma once
// The key numbers under the storage bar: each a small label above its value
// in large type, in 4 columns when at least 680 wide, 2 when at least 360,
// else 1, with gaps of 20; every column takes an equal share of the width.
//
// "Cleaned up" shows its value in the primary colour with an explanation as
// its tooltip; every other value's tooltip is its label. With 4 columns
// "Last scan" is aligned to the end.
#include <QString>
#include <QWidget>
#include <vector>

class QLabel;

namespace bn {

class ColumnGrid;

struct StorageMetric {
    QString label;
    QString value;

    bool operator==(const StorageMetric&) const = default;
};

// The tooltip of the "Cleaned up" value.
QString cleanedUpExplanation();

class StorageMetricGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 20;

    explicit StorageMetricGrid(QWidget* parent = nullptr);

    void setMetrics(const std::vector<StorageMetric>& metrics);
    const std::vector<StorageMetric>& metrics() const { return metrics_; }

    // Columns for a width: 4, 2 or 1.
    static int columnsForWidth(int width);
    int columnCount() const;

    // For tests: the value label of the metric called `label`, nullptr when none.
    QLabel* valueLabel(const QString& label) const;
    QLabel* captionLabel(const QString& label) const;

private:
    struct Cell {
        QWidget* box;
        QLabel* caption;
        QLabel* value;
    };
    void rebuild();
    void align(int columns);

    std::vector<StorageMetric> metrics_;
    std::vector<Cell> cells_;
    ColumnGrid* grid_;
};

}  // namespace bn
