#pragma once
// The preview image of one scanned item: a document icon for a picked
// document; else the host's preview, fitted inside the space and centred,
// with a busy indicator while it loads and a broken-image icon when there
// is none or it cannot be decoded. A zoomable image zooms between 1 and 4
// times (wheel, pinch, + and -, 0 resets) and pans by dragging when zoomed.
#include <QImage>
#include <QPointF>
#include <QWidget>

#include "app/core/state/ProviderContainer.h"
#include "app/services/media/MediaRecords.h"

class QProgressBar;

namespace bn {

class AppIcon;

class PhotoImage : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kMaxZoom = 4.0;

    PhotoImage(ProviderContainer& container, const MediaItem& item, bool zoomable, QWidget* parent = nullptr);

    enum class Shown { Document, Loading, Broken, Image };
    Shown shown() const { return shown_; }
    const QImage& image() const { return image_; }
    qreal zoom() const { return zoom_; }
    // Sets the zoom (kept within 1 and 4 and the pan within the image).
    void setZoom(qreal zoom);
    // Where the image is drawn now.
    QRectF imageRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void show(Shown shown);
    QRectF fittedRect() const;
    void clampPan();

    bool zoomable_;
    Shown shown_ = Shown::Loading;
    QImage image_;
    qreal zoom_ = 1.0;
    QPointF pan_;
    std::optional<QPointF> dragFrom_;
    AppIcon* icon_;
    QProgressBar* busy_;
};

}  // namespace bn
