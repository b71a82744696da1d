#pragma once
// The media gateway and the decoded thumbnails and previews, as providers.
//
//   container.read(mediaGatewayProvider)->access().then(...);
//   container.watch(mediaThumbnailProvider({item.uri, item.revision}), this, [](const AsyncValue<QImage>& v) { ... });
#include <QImage>
#include <QString>
#include <memory>
#include <utility>

#include "app/core/state/ProviderContainer.h"
#include "app/services/media/MediaGateway.h"

namespace bn {

// The platform media gateway over the host messenger (tests override it).
extern const Provider<std::shared_ptr<MediaGateway>> mediaGatewayProvider;

// Keyed by uri and revision, so an edited photo never shows stale pixels.
using MediaImageKey = std::pair<QString, QString>;
// The host's thumbnail or preview, decoded within the limits of
// UntrustedImage; a null image when the host has none or it cannot be decoded.
extern const Family<MediaImageKey, AsyncProvider<QImage>> mediaThumbnailProvider;
extern const Family<MediaImageKey, AsyncProvider<QImage>> mediaPreviewProvider;

}  // namespace bn
