#pragma once
// The phone dashboard's storage card: used space of the device, the ring
// (when there is room), the available space with the details button, and
// the "Scanned media" and "To review" metrics.
#include <QSet>
#include <functional>

#include "app/core/widgets/Card.h"
#include "app/features/photo_scan/domain/ScanState.h"
#include "app/services/StorageSnapshot.h"

class QGridLayout;
class QLabel;
class QToolButton;

namespace bn {

class Metric;
class StorageRing;

class StorageCard : public Card {
    Q_OBJECT
public:
    explicit StorageCard(QWidget* parent = nullptr);

    // `protectedUris` and `nowSecs` decide the review bytes.
    void setData(const StorageSnapshot& snapshot, const ScanState& scan, const QSet<QString>& protectedUris,
                 qint64 nowSecs);

    // The ring beside the texts: at least 280 wide and 14-point text shown at most 20.
    static bool showsRing(int width);
    // The metrics side by side: content at least 260 wide, same text rule.
    static bool metricsInRow(int contentWidth);

    QLabel* labelText() const { return label_; }
    QLabel* usedText() const { return used_; }
    QLabel* usedOfText() const { return usedOf_; }
    StorageRing* ring() const { return ring_; }
    QLabel* availableText() const { return available_; }
    Metric* scannedMetric() const { return scanned_; }
    Metric* reviewMetric() const { return review_; }

Q_SIGNALS:
    void detailsRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();

    QLabel* label_;
    QLabel* used_;
    QLabel* usedOf_;
    StorageRing* ring_;
    QLabel* available_;
    QToolButton* details_;
    Metric* scanned_;
    Metric* review_;
    QGridLayout* metrics_;
    int metricsForm_ = -1;        // 1: in a row, 0: stacked
    bool measuredStyle_ = false;  // the used space in the display style
};

}  // namespace bn
