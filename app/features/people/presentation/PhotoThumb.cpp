#include "app/features/people/presentation/PhotoThumb.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/AppIcon.h"
#include "app/services/media/MediaProviders.h"
#include "app/services/media/UntrustedImage.h"

namespace bn {

namespace {

// The image scaled to cover a square of `side` and cut to it, with rounded corners.
QPixmap cover(const QImage& image, int side)
{
    const QImage scaled = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmap tile(side, side);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), 8, 8);
    painter.setClipPath(clip);
    painter.drawImage(QPoint((side - scaled.width()) / 2, (side - scaled.height()) / 2), scaled);
    return tile;
}

}  // namespace

PhotoThumb::PhotoThumb(ProviderContainer& container, const MediaItem& item, int side, QWidget* parent)
    : QToolButton(parent),
      side_(side)
{
    setFixedSize(side, side);
    setIconSize({side, side});
    setAutoRaise(true);
    const MediaImageKey key{item.uri, item.revision};
    QPointer<PhotoThumb> self(this);
    const auto shown = [self, &container, key] {
        if (!self)
            return;
        const auto value = container.read(mediaThumbnailProvider(key));
        // The provider gives a null image both for no bytes and for bytes that
        // cannot be decoded; both show the image icon.
        self->show(value.value() ? *value.value() : QImage(), false);
    };
    thumbnail_ = container.listen(mediaThumbnailProvider(key), [shown](const AsyncValue<QImage>&) { shown(); });
    shown();
}

PhotoThumb::PhotoThumb(const QByteArray& encoded, int side, QWidget* parent) : QToolButton(parent), side_(side)
{
    setFixedSize(side, side);
    setIconSize({side, side});
    setAutoRaise(true);
    show(decodeUntrustedImage(encoded), !encoded.isEmpty());
}

void PhotoThumb::show(const QImage& image, bool hadBytes)
{
    const QColor tint = AppTheme::colors().onSurfaceVariant;
    picture_ = !image.isNull();
    if (picture_)
        setIcon(QIcon(cover(image, side_)));
    else if (!hadBytes)
        setIcon(appQIcon(QStringLiteral("image_outlined"), tint, side_ / 2));
    else
        setIcon(appQIcon(QStringLiteral("image_not_supported_outlined"), tint, side_ / 2));
}

}  // namespace bn
