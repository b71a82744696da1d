/*
 * Turns picture keys back into thumbnail requests and bridges the thumbnail provider to a one-time
 * future. mediaPictureKey joins uri and revision, and the loader splits them at the same
 * separator.
 */
#include "app/services/media/MediaThumbnailLoader.h"

#include <memory>

#include "app/services/media/MediaProviders.h"

namespace bn {

namespace {

// Between the uri and the revision; no uri holds one.
constexpr QChar kSeparator = QChar(0);

}  // namespace

QString mediaPictureKey(const MediaItem& item)
{
    if (item.isDocument)
        return {};
    return item.uri + kSeparator + item.revision;
}

std::function<Future<QImage>(const QString& key)> mediaThumbnailLoader(ProviderContainer& container)
{
    ProviderContainer* owner = &container;
    return [owner](const QString& key) {
        // A key without a separator gives -1; left(-1) then returns the whole key as the uri, with
        // an empty revision.
        const qsizetype split = key.indexOf(kSeparator);
        const auto& provider = mediaThumbnailProvider({key.left(split), split < 0 ? QString() : key.mid(split + 1)});
        Promise<QImage> promise;
        // The callback is made before the subscription exists, so both share this holder, through
        // which the callback can cancel it.
        auto held = std::make_shared<Subscription>();
        const auto settle = [promise, held](const AsyncValue<QImage>& value) {
            if (value.isLoading())
                return;
            if (value.hasData())
                promise.complete(*value.value());
            else
                promise.complete(Error::io(value.errorText()));
            held->cancel();  // the provider may now let the image go
        };
        *held = owner->listen(provider, settle);
        // Covers a value that is already there; while it is loading, the listener completes the
        // promise later.
        settle(owner->read(provider));
        return promise.future();
    };
}

}  // namespace bn
