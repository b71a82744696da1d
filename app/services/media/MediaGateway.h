#pragma once
// MediaGateway: the app's only road to a media library (photos, videos and
// picked documents). Every operation is asynchronous and passes the host's
// errors on unchanged; replies of the wrong shape fail with a type error.
#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/core/state/Future.h"
#include "app/services/media/MediaRecords.h"

namespace bn {

enum class MediaKind { Image, Video };

class MediaGateway {
public:
    virtual ~MediaGateway() = default;

    // The current access without asking the user (unsupported on a desktop
    // system, without any host traffic).
    virtual Future<MediaAccess> access() = 0;
    virtual Future<MediaAccess> requestAccess() = 0;
    // The uris the app may read now.
    virtual Future<QSet<QString>> accessibleUris() = 0;
    virtual Future<void> openSettings() = 0;
    // A sentence for the user.
    virtual Future<QString> pickDocuments() = 0;
    virtual Future<void> begin(const QString& token) = 0;
    virtual Future<MediaPage> page(const QString& token, MediaKind kind, qint64 after) = 0;
    virtual Future<MediaItems> documents() = 0;
    virtual Future<void> end(const QString& token) = 0;
    virtual Future<void> cancel(const QString& token) = 0;
    virtual Future<MediaMeasurement> measure(const QString& token, const MediaItem& item, bool digest = false) = 0;
    // The size and a digest of the first `bytes` bytes only: equal files have
    // equal head digests; unequal heads prove the files differ.
    virtual Future<MediaMeasurement> measureHead(const QString& token, const MediaItem& item, qint64 bytes) = 0;
    // Sizes and digests of several items in one host call (of the first
    // `headBytes` bytes only when given): one entry per item, none for an item
    // the host could not measure. Fails with a not-implemented error when the
    // host measures only one item per call.
    virtual Future<std::vector<std::optional<MediaMeasurement>>> measureMany(const QString& token,
                                                                             const MediaItems& items,
                                                                             std::optional<qint64> headBytes) = 0;
    // Encoded image bytes, or none. The bytes are untrusted (see UntrustedImage).
    virtual Future<std::optional<QByteArray>> thumbnail(const QString& uri) = 0;
    virtual Future<std::optional<QByteArray>> preview(const QString& uri) = 0;
    virtual Future<std::optional<QByteArray>> facePreview(const QString& uri) = 0;
    virtual Future<DeletionOutcome> deleteItems(const QStringList& uris) = 0;
};

}  // namespace bn
