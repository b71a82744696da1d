/*
 * Declares the MediaGateway implementation whose own state is a shared binary messenger and a
 * desktop flag. Its overrides all hand back a Future rather than a plain value, and the optional
 * results inside some of them leave room for having nothing to give. A token string runs through
 * begin, page, the measuring calls, end and cancel, while documents, the picture calls and
 * deleteItems take none.
 */
#pragma once
// The media gateway over the channel "app.brightnook/media".
#include <memory>

#include "app/services/media/MediaGateway.h"
#include "engine/BinaryMessenger.h"

namespace bn {

class PlatformMediaGateway : public MediaGateway {
public:
    // `desktop`: the platform test; a desktop system has no media library.
    PlatformMediaGateway(std::shared_ptr<engine::BinaryMessenger> messenger, bool desktop);

    Future<MediaAccess> access() override;
    Future<MediaAccess> requestAccess() override;
    Future<QSet<QString>> accessibleUris() override;
    Future<void> openSettings() override;
    Future<QString> pickDocuments() override;
    Future<void> begin(const QString& token) override;
    Future<MediaPage> page(const QString& token, MediaKind kind, qint64 after) override;
    Future<MediaItems> documents() override;
    Future<void> end(const QString& token) override;
    Future<void> cancel(const QString& token) override;
    Future<MediaMeasurement> measure(const QString& token, const MediaItem& item, bool digest) override;
    Future<MediaMeasurement> measureHead(const QString& token, const MediaItem& item, qint64 bytes) override;
    Future<std::vector<std::optional<MediaMeasurement>>> measureMany(const QString& token, const MediaItems& items,
                                                                     std::optional<qint64> headBytes) override;
    Future<std::optional<QByteArray>> thumbnail(const QString& uri) override;
    Future<std::optional<QByteArray>> preview(const QString& uri) override;
    Future<std::optional<QByteArray>> facePreview(const QString& uri) override;
    Future<DeletionOutcome> deleteItems(const QStringList& uris) override;

private:
    // Has the result type of thumbnail, preview and facePreview, with the method name as an extra
    // argument.
    Future<std::optional<QByteArray>> image(const char* method, const QString& uri);
    // Shared ownership: the messenger lives at least as long as this pointer holds it.
    std::shared_ptr<engine::BinaryMessenger> messenger_;
    bool desktop_;
};

}  // namespace bn
