/*
 * Shows labelled values in a grid whose column count follows the width. setMetrics() compares new
 * metrics with the current ones and either does nothing, rewrites the value texts or rebuilds the
 * cells. cells_ and metrics_ run in parallel, entry i of one belonging to entry i of the other,
 * and the lookups and align() depend on that. Alignment is set whenever the inner grid reports a
 * new arrangement.
 */
#include "app/features/desktop_home/presentation/StorageMetricGrid.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/ColumnGrid.h"

namespace bn {

namespace {

// Both are compared with incoming labels, so they must match the texts used by homeMetrics()
// exactly; otherwise the special colour, tooltip or alignment is lost.
const QString kCleanedUp = QStringLiteral("Cleaned up");
const QString kLastScan = QStringLiteral("Last scan");

}  // namespace

QString cleanedUpExplanation()
{
    return QStringLiteral(
        "Known sizes of completed removals, minus BrightNook Undo. Items in Trash still use storage until emptied.");
}

StorageMetricGrid::StorageMetricGrid(QWidget* parent)
    : QWidget(parent),
      grid_(new ColumnGrid(&StorageMetricGrid::columnsForWidth, kGap, this))
{
    setObjectName(QStringLiteral("storage-metrics"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);
    connect(grid_, &ColumnGrid::arranged, this, &StorageMetricGrid::align);
}

int StorageMetricGrid::columnCount() const { return grid_->columnCount(); }

// The limits are inclusive: 680 gives 4 columns, 679 gives 2, 360 still 2 and 359 gives 1.
int StorageMetricGrid::columnsForWidth(int width)
{
    if (width >= 680)
        return 4;
    if (width >= 360)
        return 2;
    return 1;
}

void StorageMetricGrid::setMetrics(const std::vector<StorageMetric>& metrics)
{
    // Equal metrics are common, because the owner sends them again on each library or local data
    // change.
    if (metrics == metrics_)
        return;
    // Same labels in the same order mean the existing cells still fit. The size is compared first
    // because std::equal with three iterators would otherwise read past a shorter metrics_.
    const bool sameLabels = metrics.size() == metrics_.size()
                            && std::equal(metrics.begin(), metrics.end(), metrics_.begin(),
                                          [](const auto& a, const auto& b) { return a.label == b.label; });
    metrics_ = metrics;
    if (!sameLabels) {
        rebuild();
        return;
    }
    // Only the texts change here, so the labels stay the same objects and the grid is not filled
    // again.
    for (std::size_t i = 0; i < metrics_.size(); ++i)
        cells_[i].value->setText(metrics_[i].value);
}

void StorageMetricGrid::rebuild()
{
    grid_->clear();
    // The old cells point at labels of the grid that was just cleared, so they are dropped before
    // new ones are made.
    cells_.clear();
    const auto& colors = AppTheme::colors();
    for (const StorageMetric& metric : metrics_) {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("metric"));
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);

        auto* caption = new QLabel(metric.label, box);
        caption->setObjectName(QStringLiteral("metric-label"));
        applyTextStyle(caption, TextStyle::LabelMedium, colors.onSurfaceVariant);

        const bool cleanedUp = metric.label == kCleanedUp;
        auto* value = new QLabel(metric.value, box);
        value->setObjectName(QStringLiteral("metric-value"));
        applyTextStyle(value, TextStyle::TitleLarge, cleanedUp ? colors.primary : colors.onSurface);
        value->setToolTip(cleanedUp ? cleanedUpExplanation() : metric.label);
        value->setAccessibleName(metric.label);
        value->setAccessibleDescription(metric.value);

        column->addWidget(caption);
        column->addWidget(value);
        cells_.push_back(Cell{box, caption, value});
    }
    // The boxes join the grid once cells_ is complete, so an align() triggered by the adding
    // reaches all the labels.
    for (const Cell& cell : cells_)
        grid_->addWidget(cell.box);
}

void StorageMetricGrid::align(int columns)
{
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        // Only in a single row of four does "Last scan" sit at the far edge; with 2 or 1 columns
        // it lines up with the others. Leading and trailing follow the layout direction, so a
        // right-to-left layout mirrors them.
        const bool toEnd = columns == 4 && metrics_[i].label == kLastScan;
        const Qt::Alignment alignment = toEnd ? Qt::AlignTrailing : Qt::AlignLeading;
        cells_[i].caption->setAlignment(alignment | Qt::AlignVCenter);
        cells_[i].value->setAlignment(alignment | Qt::AlignVCenter);
    }
}

// Returns the first match if a label occurs twice. The pointer is good only until the labels
// change and the cells are rebuilt.
QLabel* StorageMetricGrid::valueLabel(const QString& label) const
{
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        if (metrics_[i].label == label)
            return cells_[i].value;
    }
    return nullptr;
}

QLabel* StorageMetricGrid::captionLabel(const QString& label) const
{
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        if (metrics_[i].label == label)
            return cells_[i].caption;
    }
    return nullptr;
}

}  // namespace bn
