#pragma once
// The summary card of the Build caches page: headline, grant and folder
// counts (without grants: the first-run prompt, or the settings notice when
// the host could not read its settings), last scan date and the "Scan" button
// (beside the texts from 600 wide, below them when narrower).
#include <QFrame>

#include "app/features/build_caches/application/BuildCacheState.h"

class QBoxLayout;
class QLabel;
class QPushButton;

namespace bn {

class BuildCacheSummaryCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kRowMinWidth = 600;

    explicit BuildCacheSummaryCard(QWidget* parent = nullptr);
    void render(const BuildCacheState& state);

    QLabel* headlineLabel() const { return headline_; }
    QLabel* locationsLabel() const { return locations_; }
    QLabel* lastScanLabel() const { return lastScan_; }
    QPushButton* scanButton() const { return scan_; }
    bool isStacked() const { return stacked_; }

Q_SIGNALS:
    void scanClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool stacked);

    QBoxLayout* layout_;
    QLabel* headline_;
    QLabel* locations_;
    QLabel* lastScan_;
    QPushButton* scan_;
    bool stacked_ = false;
};

}  // namespace bn
