/*
 * Lays a scan's face candidates over the whole window as a grid of square tiles and hands the
 * chosen one back through a future. pickReferencePhoto makes the picker a child of the window, and
 * the picker fills its tile model once with the filtered, sorted items. Thumbnails load lazily:
 * the view's first request for a row's decoration subscribes to the provider, and a later change
 * makes the view ask again. Choosing a tile completes the future with its item, while the picker's
 * destruction completes it with none.
 */
#include "app/features/people/presentation/PhotoPicker.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/AppIcon.h"
#include "app/core/widgets/Buttons.h"
#include "app/features/people/application/PeopleSearch.h"
#include "app/services/media/MediaProviders.h"

namespace bn {

namespace {

constexpr int kMaxTile = 140;
constexpr int kGap = 4;
constexpr int kMargin = 16;

// Scales until the shorter edge equals `side`, then cuts out the middle: a 400x200 image at side
// 140 becomes 280x140 and loses 70 pixels left and right.
QPixmap coverTile(const QImage& image, int side)
{
    const QImage scaled = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return QPixmap::fromImage(scaled.copy((scaled.width() - side) / 2, (scaled.height() - side) / 2, side, side));
}

}  // namespace

MediaItems referencePhotoChoices(const MediaItems& items)
{
    MediaItems choices;
    std::copy_if(items.begin(), items.end(), std::back_inserter(choices), isFaceCandidate);
    std::stable_sort(choices.begin(), choices.end(),
                     [](const MediaItem& a, const MediaItem& b) { return a.date > b.date; });
    return choices;
}

PhotoTileModel::PhotoTileModel(ProviderContainer& container, MediaItems items, int side, QObject* parent)
    : QAbstractListModel(parent),
      container_(container),
      items_(std::move(items)),
      side_(side)
{}

int PhotoTileModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(items_.size()); }

QVariant PhotoTileModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const MediaItem& item = items_[std::size_t(index.row())];
    switch (role) {
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        return QStringLiteral("Choose ") + item.name;
    case Qt::DecorationRole: {
        const MediaImageKey key{item.uri, item.revision};
        const int row = index.row();
        // The count check is needed because listen() is an argument of emplace and would run at
        // every request, even for a row already held. Rows can serve as keys since items_ stays as
        // it was constructed.
        if (!thumbnails_.count(row)) {
            // The listener holds the model weakly and does nothing once it is gone. Otherwise it
            // reports the row as changed, which brings the view back through data() for the new
            // picture.
            QPointer<const PhotoTileModel> self(this);
            thumbnails_.emplace(row,
                                container_.listen(mediaThumbnailProvider(key), [self, row](const AsyncValue<QImage>&) {
                                    if (self)
                                        Q_EMIT const_cast<PhotoTileModel*>(self.data())
                                            ->dataChanged(self->index(row), self->index(row), {Qt::DecorationRole});
                                }));
        }
        const auto value = container_.read(mediaThumbnailProvider(key));
        if (value.value() && !value.value()->isNull())
            return QIcon(coverTile(*value.value(), side_));
        return appQIcon(QStringLiteral("image_outlined"), AppTheme::colors().onSurfaceVariant, side_ / 2);
    }
    default:
        return {};
    }
}

PhotoPicker::PhotoPicker(ProviderContainer& container, const MediaItems& items, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("photo-picker"));
    // A child widget paints no background of its own by default, so the screen beneath would show
    // through.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AppTheme::colors().pageBackground);
    setPalette(palette);
    auto* back = makeBackButton(this);
    auto* title = new QLabel(QStringLiteral("Choose a photo"), this);
    applyTextStyle(title, TextStyle::TitleLarge, AppTheme::colors().onSurface);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 16, 0);
    bar->addWidget(back);
    bar->addWidget(title, 1);
    tiles_ = new PhotoTileModel(container, referencePhotoChoices(items), kMaxTile, this);
    grid_ = new QListView(this);
    grid_->setObjectName(QStringLiteral("photo-picker-grid"));
    grid_->setViewMode(QListView::IconMode);
    grid_->setMovement(QListView::Static);
    grid_->setResizeMode(QListView::Adjust);
    grid_->setUniformItemSizes(true);
    grid_->setFrameShape(QFrame::NoFrame);
    grid_->setModel(tiles_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(bar);
    auto* around = new QVBoxLayout;
    around->setContentsMargins(kMargin - kGap / 2, kMargin - kGap / 2, kMargin - kGap / 2, kMargin - kGap / 2);
    around->addWidget(grid_);
    column->addLayout(around, 1);
    grid_->viewport()->installEventFilter(this);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    connect(back, &QToolButton::clicked, this, &QWidget::close);
    connect(grid_, &QListView::activated, this,
            [this](const QModelIndex& index) { Q_EMIT picked(tiles_->item(index.row())); });
    connect(grid_, &QListView::clicked, this,
            [this](const QModelIndex& index) { Q_EMIT picked(tiles_->item(index.row())); });
}

bool PhotoPicker::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport is watched rather than the picker, because its width is what the tiles share.
    // The event is still passed on, so the view does its own layout too.
    if (watched == grid_->viewport() && event->type() == QEvent::Resize)
        fitTiles();
    return QWidget::eventFilter(watched, event);
}

void PhotoPicker::fitTiles()
{
    // As many columns as fit with tiles of at most kMaxTile.
    const int width = std::max(1, grid_->viewport()->width());
    // The division rounds up, which keeps tiles at 140 or less. A width of 400 gives 543 / 144 = 3
    // columns and a side of 400 / 3 - 4 = 129, so three cells of 133 take 399. At 432 the side is
    // exactly 140; at 433 a fourth column brings it down to 104. In a very narrow view both
    // columns and side stop at 1.
    const int columns = std::max(1, (width + kMaxTile + kGap - 1) / (kMaxTile + kGap));
    const int side = std::min(kMaxTile, std::max(1, width / columns - kGap));
    grid_->setIconSize({side, side});
    grid_->setGridSize({side + kGap, side + kGap});
}

Future<std::optional<MediaItem>> pickReferencePhoto(QWidget* context, ProviderContainer& container,
                                                    const MediaItems& items)
{
    QWidget* window = context->window();
    auto* picker = new PhotoPicker(container, items, window);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    Promise<std::optional<MediaItem>> done;
    QObject::connect(picker, &PhotoPicker::picked, picker, [picker, done](const MediaItem& item) {
        // The item must go in before close(): closing deletes the picker, and its destroyed signal
        // then completes the same promise with none.
        done.complete(std::optional<MediaItem>(item));
        picker->close();
    });
    // Covers every way out without a choice: the back button, Escape, `context` going away, or the
    // window deleting its children.
    QObject::connect(picker, &QObject::destroyed, [done] { done.complete(std::optional<MediaItem>()); });
    // The picker goes with the screen that opened it.
    QObject::connect(context, &QObject::destroyed, picker, &QWidget::close);
    picker->setGeometry(window->rect());
    picker->show();
    picker->raise();
    picker->grid()->setFocus();
    return done.future();
}

}  // namespace bn
