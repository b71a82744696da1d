#pragma once
// One tile of the activity preview: a square thumbnail with rounded corners
// (a placeholder icon while there is none) and the item's name under it.
#include <QWidget>

#include "app/core/state/Subscription.h"
#include "app/services/media/MediaRecords.h"

class QLabel;

namespace bn {

class AppIcon;

class PreviewItem : public QWidget {
    Q_OBJECT
public:
    explicit PreviewItem(const MediaItem& item, QWidget* parent = nullptr);
    const MediaItem& item() const { return item_; }
    void setTileWidth(int width);
    // The placeholder icon for this item.
    static QString placeholderIcon(const MediaItem& item);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();

    MediaItem item_;
    QLabel* image_;
    AppIcon* placeholder_;
    QLabel* name_;
    QPixmap thumbnail_;
    int tileWidth_ = 96;
    Subscription subscription_;
};

}  // namespace bn
