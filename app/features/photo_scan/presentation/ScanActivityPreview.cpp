/*
 * Shows the most recently scanned items as a grid of tiles, with a line naming the item being
 * compared. Each call of setState rebuilds the tiles only if the list of items differs, so
 * frequent progress updates do not restart thumbnails. The layout works from the widget's own
 * width: resizing recomputes the tile width each time but places the tiles anew only when the
 * column count changes.
 */
#include "app/features/photo_scan/presentation/ScanActivityPreview.h"

#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "app/features/photo_scan/presentation/PreviewItem.h"

namespace bn {

namespace {
constexpr int kColumnGap = 8;
constexpr int kRowGap = 12;
}  // namespace

ScanActivityPreview::ScanActivityPreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("scan-activity-preview"));
    empty_ = new QLabel(QStringLiteral("Your photos will appear here."), this);
    grid_ = new QWidget(this);
    gridLayout_ = new QGridLayout(grid_);
    gridLayout_->setContentsMargins(0, 0, 0, 0);
    gridLayout_->setHorizontalSpacing(kColumnGap);
    gridLayout_->setVerticalSpacing(kRowGap);
    current_ = new QLabel(this);
    current_->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(empty_);
    layout->addWidget(grid_);
    layout->addWidget(current_);
}

int ScanActivityPreview::columns() const
{
    // Too narrow for several tiles, whatever the font.
    if (width() < 220)
        return 1;
    // Measures a 12 point font as it comes out on this screen; if its lines are taller than 20
    // pixels, two wider columns leave more room for the names.
    QFont twelve = font();
    twelve.setPointSizeF(12);
    return QFontMetrics(twelve).height() > 20 ? 2 : 3;
}

void ScanActivityPreview::setState(const ScanState& state)
{
    // The revision is part of the key, so an edited item with the same uri gets a new tile. Order
    // counts too.
    QStringList now, shown;
    for (const MediaItem& item : state.recent)
        now << item.uri + u'\n' + item.revision;
    for (const PreviewItem* tile : tiles_)
        shown << tile->item().uri + u'\n' + tile->item().revision;
    if (now != shown) {
        // Deleting a widget also takes it out of its layout, so the grid holds no stale entries.
        for (PreviewItem* tile : tiles_)
            delete tile;
        tiles_.clear();
        for (const MediaItem& item : state.recent)
            tiles_.push_back(new PreviewItem(item, grid_));
        // The method columns never returns 0, so this forces layoutTiles to place the new tiles.
        laidOutColumns_ = 0;
        layoutTiles();
    }
    empty_->setVisible(state.recent.empty());
    grid_->setVisible(!state.recent.empty());
    if (state.current) {
        const QString text = QStringLiteral("Comparing ") + state.current->name;
        // At most two lines, cut with an ellipsis.
        const QFontMetrics metrics = current_->fontMetrics();
        // Allows twice the width less four average characters, as word wrap seldom fills the first
        // line. At width 300 that is 600 pixels minus the reserve.
        current_->setText(
            metrics.elidedText(text, Qt::ElideRight, std::max(40, width()) * 2 - metrics.averageCharWidth() * 4));
    }
    current_->setVisible(state.current.has_value());
}

void ScanActivityPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutTiles();
}

void ScanActivityPreview::layoutTiles()
{
    const int cols = columns();
    // The gaps come off before dividing: 316 pixels in three columns give (316 - 16) / 3 = 100 per
    // tile.
    const int tileWidth = std::max(24, (width() - kColumnGap * (cols - 1)) / cols);
    if (cols != laidOutColumns_) {
        for (PreviewItem* tile : tiles_)
            gridLayout_->removeWidget(tile);
        for (std::size_t i = 0; i < tiles_.size(); ++i)
            gridLayout_->addWidget(tiles_[i], int(i) / cols, int(i) % cols, Qt::AlignTop | Qt::AlignLeft);
        laidOutColumns_ = cols;
    }
    for (PreviewItem* tile : tiles_)
        tile->setTileWidth(tileWidth);
}

}  // namespace bn
