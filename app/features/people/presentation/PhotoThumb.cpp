/*
 * Fills a fixed-size button with a picture or a placeholder icon, from one of two sources. For a
 * media item it listens to the thumbnail provider and redraws whenever that reports a change; for
 * encoded bytes it decodes once, during construction. Both end in show(), which picks the icon.
 */
#include "app/features/people/presentation/PhotoThumb.h"

#include <QPointer>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/AppIcon.h"
#include "app/core/widgets/CardPictures.h"
#include "app/services/media/MediaProviders.h"
#include "app/services/media/UntrustedImage.h"

namespace bn {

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
    // The listener reports changes, so this first call gives the button its icon from whatever the
    // provider holds now.
    shown();
}

PhotoThumb::PhotoThumb(const QByteArray& encoded, int side, QWidget* parent) : QToolButton(parent), side_(side)
{
    setFixedSize(side, side);
    setIconSize({side, side});
    setAutoRaise(true);
    // Empty bytes count as no picture and get the plain image icon; bytes that were there but gave
    // a null image get the unsupported one.
    show(decodeUntrustedImage(encoded), !encoded.isEmpty());
}

void PhotoThumb::show(const QImage& image, bool hadBytes)
{
    const QColor tint = AppTheme::colors().onSurfaceVariant;
    picture_ = !image.isNull();
    if (picture_)
        setIcon(QIcon(roundedCover(image, side_, CardPictures::kRadius)));
    else if (!hadBytes)
        setIcon(appQIcon(QStringLiteral("image_outlined"), tint, side_ / 2));
    else
        setIcon(appQIcon(QStringLiteral("image_not_supported_outlined"), tint, side_ / 2));
}

}  // namespace bn
