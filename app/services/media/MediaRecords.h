#pragma once
// The records of the media library as the app sees them: one item, the
// access the user granted, a page of a listing, a measurement and the
// outcome of a deletion. Replies become these records in MediaReplies.
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace bn {

struct MediaItem {
    QString uri;
    QString name;
    qint64 size = 0;  // bytes; 0 when not given
    QString mime;
    qint64 date = 0;          // seconds since 1970; 0 when unknown
    QString path;             // empty when unknown
    bool isDocument = false;  // picked as a document, not listed from the library
    bool canDelete = false;
    bool screenshot = false;  // the host marks it a screenshot
    bool exactComparable = true;
    qint64 width = 0;
    qint64 height = 0;
    bool sizeKnown = true;  // `size` is a measured value
    QString revision;       // changes whenever the item changes; empty when unknown
    bool screenRecording = false;

    bool isImage() const { return mime.startsWith(QStringLiteral("image/")); }
    bool isVideo() const { return mime.startsWith(QStringLiteral("video/")); }
    // A copy with that size, marked known.
    MediaItem measured(qint64 bytes) const;
    nlohmann::ordered_json toJson() const;

    bool operator==(const MediaItem&) const = default;
};

using MediaItems = std::vector<MediaItem>;

struct MediaAccess {
    bool supported = false;
    bool images = false;
    bool videos = false;
    bool selected = false;
    QString selectionVersion;

    // The access of a system without a media library.
    static MediaAccess unsupported() { return {}; }
    // Images, videos or a selection.
    bool grantsAny() const { return images || videos || selected; }
    // The five values joined by ":"; a change means the access changed.
    QString fingerprint() const;
    // One sentence for the user.
    QString label() const;
    nlohmann::ordered_json toJson() const;

    bool operator==(const MediaAccess&) const = default;
};

struct MediaPage {
    MediaItems items;
    qint64 after = 0;  // the cursor to send for the next page
    bool done = false;
    qint64 skipped = 0;
};

struct MediaMeasurement {
    MediaItem item;                 // with the measured size, marked known
    std::optional<QString> digest;  // opaque; only equality is used
};

struct DeletionOutcome {
    bool cancelled = false;
    QStringList removed;
    QStringList failed;
    QStringList unverified;

    QString message() const;
    bool operator==(const DeletionOutcome&) const = default;
};

}  // namespace bn
