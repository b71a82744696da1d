#pragma once
// The media library of the simulated phone: every image and video file under
// a folder (no link followed; the type read from the content), one item each,
// in the host's reply form.
#include <QString>
#include <optional>
#include <vector>

#include "engine/Value.h"

namespace phonesim {

struct PhoneMediaFile {
    QString uri;  // "sim:" + the path relative to the folder
    QString absolutePath;
    QString relativePath;
    QString name;
    QString mime;
    qint64 size = 0;
    qint64 date = 0;  // modification time, seconds
    int width = 0;    // from the image header, without decoding
    int height = 0;
    QString revision;  // modification time in ns, size and inode
    bool screenshot = false;
    bool isDocument = false;
    // toValue() encoded, made once by the listing: a page of the library is
    // its items' bytes one after another. Empty for a picked document.
    engine::Bytes encodedItem;

    bool isImage() const { return mime.startsWith(QStringLiteral("image/")); }
    bool isVideo() const { return mime.startsWith(QStringLiteral("video/")); }
    // The item map as a phone host sends it.
    engine::Value toValue() const;
};

struct MediaFolderListing {
    std::vector<PhoneMediaFile> files;
    // Images and videos left out because their path is not UTF-8: a uri or
    // a path made of it by replacing the bad bytes would name another file.
    int skippedImages = 0;
    int skippedVideos = 0;
};

// Lists DIR: images and videos, sorted by relative path. Hidden files and
// folders (a name starting with a dot, the simulator's trash folder among
// them) are left out. The headers are read on up to `threads` threads (the
// calling one among them; 0: one per processor).
MediaFolderListing listMediaFolder(const QString& dir, int threads = 0);
// One picked document (any readable regular file); nullopt when unreadable.
std::optional<PhoneMediaFile> documentFile(const QString& path);

}  // namespace phonesim
