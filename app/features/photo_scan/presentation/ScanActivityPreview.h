#pragma once
// The items the running scan or check has just read, as a small grid of
// thumbnails (at most six), with "Comparing <name>" under it during a check.
#include <QWidget>
#include <vector>

#include "app/features/photo_scan/domain/ScanState.h"

class QGridLayout;
class QLabel;

namespace bn {

class PreviewItem;

class ScanActivityPreview : public QWidget {
    Q_OBJECT
public:
    explicit ScanActivityPreview(QWidget* parent = nullptr);
    void setState(const ScanState& state);

    // 3, 2 with large text, 1 below 220 px.
    int columns() const;
    QLabel* emptyLabel() const { return empty_; }
    QLabel* currentLabel() const { return current_; }
    const std::vector<PreviewItem*>& tiles() const { return tiles_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutTiles();

    QLabel* empty_;
    QWidget* grid_;
    QGridLayout* gridLayout_;
    QLabel* current_;
    std::vector<PreviewItem*> tiles_;
    int laidOutColumns_ = 0;
};

}  // namespace bn
