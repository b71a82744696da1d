/*
 * Wires the media gateway into the provider container and turns its raw image bytes into decoded
 * pictures. The image providers watch the gateway provider, ask it for bytes and pass the reply
 * through one shared decoding step.
 */
#include "app/services/media/MediaProviders.h"

#include "app/core/platform/PlatformProvider.h"
#include "app/services/HostChannels.h"
#include "app/services/media/PlatformMediaGateway.h"
#include "app/services/media/UntrustedImage.h"

namespace bn {

namespace {

Future<QImage> decoded(Future<std::optional<QByteArray>> bytes)
{
    Promise<QImage> promise;
    // The callback keeps its own copy of the promise, because a reply may arrive after this
    // function has returned.
    bytes.then([promise](const Result<std::optional<QByteArray>>& reply) {
        if (!reply)
            promise.complete(reply.error());
        else
            promise.complete(reply.value() ? decodeUntrustedImage(*reply.value()) : QImage());
    });
    return promise.future();
}

}  // namespace

const Provider<std::shared_ptr<MediaGateway>> mediaGatewayProvider{
    "mediaGateway", [](Ref& ref) -> std::shared_ptr<MediaGateway> {
        return std::make_shared<PlatformMediaGateway>(ref.watch(binaryMessengerProvider),
                                                      isDesktopTarget(ref.watch(targetPlatformProvider)));
    }};

// Only the uri, key.first, goes to the host. The revision just tells entries apart, so a new
// revision asks for the same uri again.
const Family<MediaImageKey, AsyncProvider<QImage>> mediaThumbnailProvider{
    "mediaThumbnail",
    [](Ref& ref, const MediaImageKey& key) { return decoded(ref.watch(mediaGatewayProvider)->thumbnail(key.first)); }};

const Family<MediaImageKey, AsyncProvider<QImage>> mediaPreviewProvider{
    "mediaPreview",
    [](Ref& ref, const MediaImageKey& key) { return decoded(ref.watch(mediaGatewayProvider)->preview(key.first)); }};

}  // namespace bn
