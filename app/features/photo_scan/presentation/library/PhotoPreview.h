#pragma once
// One scanned item full size: its preview, size and dimensions, and the
// button that protects it or removes its protection. When a later scan no
// longer holds the item, the page says so instead (and stays open).
#include <QWidget>
#include <memory>

#include "app/core/state/ProviderContainer.h"
#include "app/features/photo_scan/domain/ScanState.h"
#include "app/services/LocalData.h"

class QLabel;
class QPushButton;
class QStackedWidget;

namespace bn {

class PageBar;
class PhotoImage;

class PhotoPreview : public QWidget {
    Q_OBJECT
public:
    PhotoPreview(ProviderContainer& container, MediaItem item, QWidget* parent = nullptr);

    const MediaItem& item() const { return item_; }
    bool showsItem() const;  // false: "Scan again to view this item."

    PageBar* bar() const { return bar_; }
    PhotoImage* image() const { return image_; }
    QLabel* detailsLabel() const { return details_; }
    QPushButton* protectButton() const { return protect_; }
    QLabel* goneLabel() const { return gone_; }

private:
    void render();

    ProviderContainer& container_;
    MediaItem item_;
    std::shared_ptr<const ScanState> scan_;
    std::shared_ptr<const LocalData> local_;

    PageBar* bar_;
    QStackedWidget* body_;
    QWidget* shown_;
    PhotoImage* image_;
    QLabel* details_;
    QPushButton* protect_;
    QLabel* gone_;
};

// "12.4 MiB · 4032 × 3024": the size (or "Photo" when unknown), and the
// dimensions when the width is at least 1.
QString photoDetailsLine(const MediaItem& item);

}  // namespace bn
