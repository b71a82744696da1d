/*
 * Shows one media item as a thumbnail, or an icon while there is none, above its shortened name.
 * The thumbnail is requested on the first show rather than in the constructor, so tiles that are
 * never shown cost no loading. Each delivered value is turned into a rounded pixmap, and render
 * then brings the child widgets in line with the pixmap and the tile width. Whatever changes
 * either of these has to call render afterwards.
 */
#include "app/features/photo_scan/presentation/PreviewItem.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/core/state/ProviderContainer.h"
#include "app/core/widgets/AppIcon.h"
#include "app/services/media/MediaProviders.h"

namespace bn {

namespace {

QPixmap rounded(const QImage& image, int side)
{
    // Scales until the shorter side fits, then keeps the top left square. A 400 by 200 image
    // becomes 512 by 256 for side 256, and its right half is cut off.
    const QImage square = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                              .copy(QRect(0, 0, side, side));
    QPixmap out(side, side);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, side, side), 12, 12);
    painter.setClipPath(path);
    painter.drawImage(QPoint(0, 0), square);
    return out;
}

}  // namespace

QString PreviewItem::placeholderIcon(const MediaItem& item)
{
    if (item.isVideo())
        return QStringLiteral("videocam_outlined");
    if (item.isDocument)
        return QStringLiteral("description_outlined");
    return QStringLiteral("image_outlined");
}

PreviewItem::PreviewItem(const MediaItem& item, QWidget* parent) : QWidget(parent), item_(item)
{
    setObjectName(QStringLiteral("preview-item"));
    image_ = new QLabel(this);
    image_->setAlignment(Qt::AlignCenter);
    placeholder_ = new AppIcon(placeholderIcon(item), 28, std::nullopt, QString(), this);
    name_ = new QLabel(this);
    name_->setObjectName(QStringLiteral("preview-item-name"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(image_);
    layout->addWidget(placeholder_, 0, Qt::AlignCenter);
    layout->addWidget(name_);
    render();
}

void PreviewItem::setTileWidth(int width)
{
    // The floor of 24 keeps the pixmap scaling and the text eliding at a usable width.
    tileWidth_ = std::max(24, width);
    render();
}

void PreviewItem::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Picked documents get no thumbnail.
    if (subscription_.active() || item_.isDocument)
        return;
    ProviderContainer* container = ProviderContainer::of(this);
    // Nothing is subscribed in this case, so the next show tries again.
    if (!container)
        return;
    const auto& provider = mediaThumbnailProvider({item_.uri, item_.revision});
    const auto apply = [this](const AsyncValue<QImage>& value) {
        // Loading, failed and null images all clear the pixmap, which brings the placeholder back.
        thumbnail_ = value.hasData() && !value.value()->isNull() ? rounded(*value.value(), 256) : QPixmap();
        render();
    };
    subscription_ = container->listen(provider, apply);
    // Applies the value present now, so the tile does not depend on a later change to show an
    // image that is already loaded.
    apply(container->read(provider));
}

void PreviewItem::render()
{
    const bool shown = !thumbnail_.isNull();
    image_->setVisible(shown);
    placeholder_->setVisible(!shown);
    // Scales down from the stored 256 pixel copy, corners included: at tile width 96 the radius of
    // 12 becomes 4.5.
    if (shown)
        image_->setPixmap(thumbnail_.scaled(tileWidth_, tileWidth_, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    image_->setFixedSize(tileWidth_, tileWidth_);
    name_->setText(name_->fontMetrics().elidedText(item_.name, Qt::ElideRight, tileWidth_));
    name_->setToolTip(item_.name);
    setFixedWidth(tileWidth_);
}

}  // namespace bn
