#pragma once
// The storage panel of the desktop overview: title and refresh button, the
// available space, the used-space bar, the used and total line, and the key
// numbers under a divider.
//
//   auto* panel = new StorageOverview;
//   panel->setOnRefresh([&] { container.invalidate(storageSnapshotProvider); });
//   panel->setSnapshot(snapshot);
//   panel->setLoading(true);
//   panel->setMetrics({{"Files scanned", "—"}, ...});
#include <QWidget>
#include <functional>
#include <vector>

#include "app/features/desktop_home/presentation/StorageMetricGrid.h"
#include "app/services/StorageSnapshot.h"

class QLabel;
class QToolButton;

namespace bn {

class StorageUsageBar;

class StorageOverview : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFullSegments = 56;
    static constexpr int kNarrowSegments = 28;
    static constexpr int kNarrowWidth = 420;

    explicit StorageOverview(QWidget* parent = nullptr);

    void setSnapshot(const StorageSnapshot& snapshot);
    const StorageSnapshot& snapshot() const { return snapshot_; }
    void setLoading(bool loading);
    bool isLoading() const { return loading_; }
    void setOnRefresh(std::function<void()> onRefresh) { onRefresh_ = std::move(onRefresh); }
    void setMetrics(const std::vector<StorageMetric>& metrics);

    // "Computer storage" for the default label, else the snapshot's own label.
    static QString titleFor(const StorageSnapshot& snapshot);

    // For tests.
    QLabel* titleLabel() const { return title_; }
    QToolButton* refreshButton() const { return refresh_; }
    QLabel* availableLabel() const { return available_; }
    QLabel* statusLabel() const { return status_; }
    StorageUsageBar* usageBar() const { return bar_; }
    QLabel* usedLabel() const { return used_; }
    QLabel* totalLabel() const { return total_; }
    StorageMetricGrid* metricGrid() const { return metrics_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();

    StorageSnapshot snapshot_;
    bool loading_ = false;
    std::function<void()> onRefresh_;

    QLabel* title_;
    QToolButton* refresh_;
    QLabel* available_;
    QLabel* status_;
    StorageUsageBar* bar_;
    QLabel* used_;
    QLabel* total_;
    StorageMetricGrid* metrics_;
};

}  // namespace bn
