#pragma once
// The reference photo picker of the people screen, pushed over the window:
// "Choose a photo" and the scan's images (not picked documents), newest
// first, as a grid of square thumbnails. A tap (or Enter) on a tile closes
// it with that item; the back button, Escape or the screen going away close
// it with none.
//
//   pickReferencePhoto(this, container, result->items()).then([](const Result<std::optional<MediaItem>>& r) { ... });
#include <QAbstractListModel>
#include <QWidget>
#include <map>
#include <optional>

#include "app/core/state/Future.h"
#include "app/core/state/ProviderContainer.h"
#include "app/services/media/MediaRecords.h"

class QListView;

namespace bn {

// The picker's order: candidates only, newest first by date, stable.
MediaItems referencePhotoChoices(const MediaItems& items);

// The tiles: the item's name as the accessible "Choose <name>", its
// thumbnail fetched when the view first asks for it.
class PhotoTileModel : public QAbstractListModel {
    Q_OBJECT
public:
    PhotoTileModel(ProviderContainer& container, MediaItems items, int side, QObject* parent = nullptr);
    const MediaItem& item(int row) const { return items_[std::size_t(row)]; }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    ProviderContainer& container_;
    MediaItems items_;
    int side_;
    mutable std::map<int, Subscription> thumbnails_;
};

class PhotoPicker : public QWidget {
    Q_OBJECT
public:
    PhotoPicker(ProviderContainer& container, const MediaItems& items, QWidget* parent);
    QListView* grid() const { return grid_; }
    PhotoTileModel* tiles() const { return tiles_; }

Q_SIGNALS:
    void picked(const bn::MediaItem& item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitTiles();
    PhotoTileModel* tiles_;
    QListView* grid_;
};

Future<std::optional<MediaItem>> pickReferencePhoto(QWidget* context, ProviderContainer& container,
                                                    const MediaItems& items);

}  // namespace bn
