/*
 * Draws one item's preview and lets the user zoom and move it. For a document the constructor
 * shows a fixed icon; for other items it watches the preview provider, and each update passes
 * through show(), which picks the child widgets to display and resets the view. Wheel, key and
 * pinch input end in setZoom(), while dragging changes pan_ directly; both then use clampPan().
 * imageRect() turns zoom and pan into the rectangle to paint.
 */
#include "app/features/photo_scan/presentation/library/PhotoImage.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QWheelEvent>
#include <cmath>

#include "app/core/widgets/AppIcon.h"
#include "app/services/media/MediaProviders.h"

namespace bn {

namespace {
constexpr qreal kWheelStep = 1.25;
constexpr qreal kCornerRadius = 16;
}  // namespace

PhotoImage::PhotoImage(ProviderContainer& container, const MediaItem& item, bool zoomable, QWidget* parent)
    : QWidget(parent),
      zoomable_(zoomable)
{
    setObjectName(QStringLiteral("photo-image"));
    setMinimumSize(64, 64);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (zoomable)
        setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(item.name);
    icon_ = new AppIcon(QString(), 32, std::nullopt, QString(), this);
    busy_ = new QProgressBar(this);
    // A range of 0 to 0 makes the bar a busy indicator without a set progress.
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setFixedSize(40, 4);
    busy_->setAccessibleName(QStringLiteral("Loading preview"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(icon_, 0, 0, Qt::AlignCenter);
    grid->addWidget(busy_, 0, 0, Qt::AlignCenter);

    // A document returns before the watch is set up, so no preview is requested and the state
    // stays Document.
    if (item.isDocument) {
        icon_->setIcon(QStringLiteral("description_outlined"));
        icon_->setSize(40);
        show(Shown::Document);
        return;
    }
    show(Shown::Loading);
    container.watch(mediaPreviewProvider({item.uri, item.revision}), this, [this](const AsyncValue<QImage>& v) {
        if (v.isLoading()) {
            show(Shown::Loading);
        } else if (v.hasError() || !v.value() || v.value()->isNull()) {
            // The old picture is dropped, so image() is null whenever Broken is shown.
            image_ = QImage();
            show(Shown::Broken);
        } else {
            image_ = *v.value();
            show(Shown::Image);
        }
    });
}

void PhotoImage::show(Shown shown)
{
    shown_ = shown;
    busy_->setVisible(shown == Shown::Loading);
    if (shown == Shown::Broken) {
        icon_->setIcon(QStringLiteral("image_not_supported_outlined"));
        icon_->setSize(32);
    }
    icon_->setVisible(shown == Shown::Broken || shown == Shown::Document);
    // Each state starts fitted and centred; zoom and pan left from an earlier image would not suit
    // one of another size.
    zoom_ = 1.0;
    pan_ = {};
    update();
}

QRectF PhotoImage::fittedRect() const
{
    if (image_.isNull())
        return {};
    // A 4000 × 3000 image in a 400 × 400 widget becomes 400 × 300, placed at (0, 50). Small images
    // are scaled up in the same way.
    const QSizeF size = QSizeF(image_.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
    return {QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size};
}

QRectF PhotoImage::imageRect() const
{
    const QRectF fitted = fittedRect();
    if (fitted.isEmpty())
        return fitted;
    const QSizeF size = fitted.size() * zoom_;
    QRectF rect(QPointF(), size);
    // The image grows around its fitted centre, and pan_ is the offset from there.
    rect.moveCenter(fitted.center() + pan_);
    return rect;
}

void PhotoImage::clampPan()
{
    const QSizeF fitted = fittedRect().size();
    // Half the overhang is how far the image may move before its edge comes inside the widget. A
    // fitted width of 400 at zoom 2 in a widget 400 wide gives (800 - 400) / 2 = 200 either way.
    // Without overhang the limit is 0 and the axis stays centred.
    const qreal maxX = qMax<qreal>(0, (fitted.width() * zoom_ - width()) / 2);
    const qreal maxY = qMax<qreal>(0, (fitted.height() * zoom_ - height()) / 2);
    pan_.setX(qBound(-maxX, pan_.x(), maxX));
    pan_.setY(qBound(-maxY, pan_.y(), maxY));
}

void PhotoImage::setZoom(qreal zoom)
{
    if (!zoomable_ || shown_ != Shown::Image)
        return;
    zoom_ = qBound<qreal>(1.0, zoom, kMaxZoom);
    clampPan();
    update();
}

void PhotoImage::paintEvent(QPaintEvent*)
{
    if (shown_ != Shown::Image)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // The clip follows the visible part, so a zoomed image that overflows the widget still has
    // rounded corners.
    clip.addRoundedRect(QRectF(rect()).intersected(imageRect()), kCornerRadius, kCornerRadius);
    painter.setClipPath(clip);
    painter.drawImage(imageRect(), image_);
}

void PhotoImage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    clampPan();
}

void PhotoImage::wheelEvent(QWheelEvent* event)
{
    if (!zoomable_ || shown_ != Shown::Image) {
        QWidget::wheelEvent(event);
        return;
    }
    // A usual wheel notch is 120: a delta of 240 gives 2 steps and a factor of 1.25 × 1.25 =
    // 1.5625, and -120 divides the zoom by 1.25.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0)
        setZoom(zoom_ * std::pow(kWheelStep, steps));
    event->accept();
}

void PhotoImage::mousePressEvent(QMouseEvent* event)
{
    // At zoom 1 the image has no overhang, so no drag is started.
    if (zoomable_ && event->button() == Qt::LeftButton && zoom_ > 1.0)
        dragFrom_ = event->position();
    QWidget::mousePressEvent(event);
}

void PhotoImage::mouseMoveEvent(QMouseEvent* event)
{
    if (dragFrom_) {
        pan_ += event->position() - *dragFrom_;
        // The start point moves along, so each event adds only the distance since the last one.
        dragFrom_ = event->position();
        clampPan();
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void PhotoImage::mouseReleaseEvent(QMouseEvent* event)
{
    dragFrom_.reset();
    QWidget::mouseReleaseEvent(event);
}

void PhotoImage::keyPressEvent(QKeyEvent* event)
{
    if (zoomable_ && shown_ == Shown::Image) {
        switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            setZoom(zoom_ * kWheelStep);
            return;
        case Qt::Key_Minus:
            setZoom(zoom_ / kWheelStep);
            return;
        case Qt::Key_0:
            setZoom(1.0);
            return;
        default:
            break;
        }
    }
    QWidget::keyPressEvent(event);
}

bool PhotoImage::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture && zoomable_) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture's value is a relative change: 0.1 takes a zoom of 2 to 2.2.
            setZoom(zoom_ * (1.0 + gesture->value()));
            return true;
        }
    }
    return QWidget::event(event);
}

}  // namespace bn
