/*
 * Builds the derived forms of the media records: JSON objects, a comparable fingerprint, and
 * sentences for the user. The methods are const and work from the record's own fields, so they can
 * be called in any order. The user texts return early for the cases that settle the matter, and
 * the later branches rely on what has been ruled out.
 */
#include "app/services/media/MediaRecords.h"

#include "protocol/MediaMethods.h"

namespace bn {

namespace {
QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
}  // namespace

MediaItem MediaItem::measured(qint64 bytes) const
{
    MediaItem copy = *this;
    copy.size = bytes;
    copy.sizeKnown = true;
    return copy;
}

nlohmann::ordered_json MediaItem::toJson() const
{
    namespace k = protocol::item_key;
    nlohmann::ordered_json json;
    json[k::uri] = uri.toStdString();
    json[k::name] = name.toStdString();
    json[k::size] = size;
    json[k::mime] = mime.toStdString();
    json[k::date] = date;
    json[k::path] = path.toStdString();
    // The boolean goes out as one of two source words; readItem in MediaReplies turns the document
    // word back into isDocument.
    json[k::source] = isDocument ? k::documentSource : k::mediaSource;
    json[k::canDelete] = canDelete;
    json[k::screenshot] = screenshot;
    json[k::screenRecording] = screenRecording;
    json[k::exactComparable] = exactComparable;
    json[k::width] = width;
    json[k::height] = height;
    json[k::sizeKnown] = sizeKnown;
    json[k::revision] = revision.toStdString();
    return json;
}

QString MediaAccess::fingerprint() const
{
    // Supported, photos only and version "7" give "true:true:false:false:7". The version comes
    // last, so a colon inside it cannot be taken for the end of a flag.
    return QStringList{flag(supported), flag(images), flag(videos), flag(selected), selectionVersion}.join(u':');
}

QString MediaAccess::label() const
{
    if (!supported)
        return QStringLiteral("Requires Android 11+ or iOS 15+");
    if (images && videos)
        return QStringLiteral("Photos and videos allowed");
    // Access to both kinds has already returned, so at most one of images and videos is true from
    // here on.
    if (!selected) {
        if (images)
            return QStringLiteral("Photos only \u00b7 videos not allowed");
        if (videos)
            return QStringLiteral("Videos only \u00b7 photos not allowed");
        return QStringLiteral("Photo and video access not granted");
    }
    QString text = QStringLiteral("Selected media access");
    if (images)
        text += QStringLiteral(" \u00b7 all photos");
    else if (videos)
        text += QStringLiteral(" \u00b7 all videos");
    return text;
}

nlohmann::ordered_json MediaAccess::toJson() const
{
    namespace k = protocol::access_key;
    nlohmann::ordered_json json;
    json[k::supported] = supported;
    json[k::images] = images;
    json[k::videos] = videos;
    json[k::selected] = selected;
    json[k::selectionVersion] = selectionVersion.toStdString();
    return json;
}

QString DeletionOutcome::message() const
{
    // A cancelled outcome returns before the lists are looked at, whatever they hold.
    if (cancelled)
        return QStringLiteral("Deletion cancelled. No files were removed by BrightNook.");
    // One removed, none failed and two unverified start as "1 file confirmed removed. 0 failed; 2
    // could not be verified."
    return QStringLiteral(
               "%1 %2 confirmed removed. %3 failed; %4 could not be verified. Storage information is "
               "refreshed separately; file sizes are not a guarantee of space freed.")
        .arg(removed.size())
        .arg(removed.size() == 1 ? QStringLiteral("file") : QStringLiteral("files"))
        .arg(failed.size())
        .arg(unverified.size());
}

}  // namespace bn
