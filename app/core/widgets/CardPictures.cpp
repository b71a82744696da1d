/*
 * Serves the pictures of card rows from a bounded cache and asks the loader for those it lacks. A
 * miss waits in a queue until a later event loop turn hands it to the loader; the result is then
 * stored, the oldest entries are evicted and the arrival is signalled. The cache is a list in
 * order of use plus a hash of iterators into it, and the two must change together.
 */
#include "app/core/widgets/CardPictures.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace bn {

// A 200 by 100 image for side 64 at ratio 1 scales to 128 by 64 and is drawn at x = -32, so its
// middle shows. The ratio is set on the tile only after painting, which keeps the painter in
// device pixels.
QPixmap roundedCover(const QImage& image, int side, qreal radius, qreal devicePixelRatio)
{
    const int pixels = std::max(1, qRound(side * devicePixelRatio));
    const QImage scaled = image.scaled(pixels, pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmap tile(pixels, pixels);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, pixels, pixels), radius * devicePixelRatio, radius * devicePixelRatio);
    painter.setClipPath(clip);
    painter.drawImage(QPoint((pixels - scaled.width()) / 2, (pixels - scaled.height()) / 2), scaled);
    painter.end();
    tile.setDevicePixelRatio(devicePixelRatio);
    return tile;
}

CardPictures::CardPictures(int side, Loader loader, QObject* parent)
    : QObject(parent),
      side_(side),
      loader_(std::move(loader))
{}

void CardPictures::setCapacity(int entries)
{
    capacity_ = std::max(1, entries);
    evict();
}

QPixmap CardPictures::picture(const QString& key)
{
    if (const auto known = kept_.constFind(key); known != kept_.cend()) {
        // Splicing moves the list node itself, so the iterators held in kept_ stay valid.
        recent_.splice(recent_.begin(), recent_, *known);
        return (*known)->picture;
    }
    if (running_.contains(key))
        return {};
    // The newest ask goes first; a row asked for again moves up.
    if (const auto queued = std::find(queue_.begin(), queue_.end(), key); queued != queue_.end())
        queue_.erase(queued);
    queue_.push_front(key);
    if (queue_.size() > std::size_t(kQueued))
        queue_.pop_back();
    schedulePump();
    return {};
}

void CardPictures::schedulePump()
{
    // Never during a paint: the loads start on the next event loop turn.
    if (pumpDue_)
        return;
    pumpDue_ = true;
    QTimer::singleShot(0, this, [this] {
        pumpDue_ = false;
        pump();
    });
}

void CardPictures::pump()
{
    while (running_.size() < kParallel && !queue_.empty()) {
        const QString key = queue_.front();
        queue_.pop_front();
        running_.insert(key);
        // The load may finish after this object is gone; the guarded pointer then drops the
        // result.
        QPointer<CardPictures> self(this);
        loader_(key).then([self, key](const Result<QImage>& image) {
            if (self)
                self->finish(key, image ? image.value() : QImage());
        });
    }
}

void CardPictures::finish(const QString& key, const QImage& image)
{
    running_.remove(key);
    if (const auto old = kept_.constFind(key); old != kept_.cend())
        recent_.erase(*old);
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    recent_.push_front({key, image.isNull() ? QPixmap() : roundedCover(image, side_, kRadius, ratio)});
    kept_.insert(key, recent_.begin());
    const bool shown = !recent_.front().picture.isNull();
    // The capacity is at least 1, so the entry just put in front survives.
    evict();
    if (shown)
        Q_EMIT loaded(key);
    // pump stops at kParallel loads, so a finished one has to start the next.
    if (!queue_.empty())
        schedulePump();
}

void CardPictures::evict()
{
    while (recent_.size() > std::size_t(capacity_)) {
        kept_.remove(recent_.back().key);
        recent_.pop_back();
    }
}

}  // namespace bn
