#pragma once
// The media library of the simulated phone: every image and video file under
// a folder (no link followed; the type read from the content), one item each,
// in the host's reply form.
#include <QString>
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

    bool isImage() const { return mime.startsWith(QStringLiteral("image/")); }
    bool isVideo() const { return mime.startsWith(QStringLiteral("video/")); }
    // The item map as a phone host sends it.
    engine::Value toValue() const;
};

// Lists DIR: images and videos, sorted by relative path. The trash folder
// of the simulator is left out.
std::vector<PhoneMediaFile> listMediaFolder(const QString& dir);
// One picked document (any readable regular file); nullopt when unreadable.
std::optional<PhoneMediaFile> documentFile(const QString& path);

}  // namespace phonesim
