#include "tools/phonesim/src/MediaType.h"

#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>
#include <cstring>
#include <optional>

namespace phonesim {

namespace {

quint32 bigEndian(const uchar* p, int bytes)
{
    quint32 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

// PNG: the signature, then the IHDR chunk with width and height.
std::optional<MediaType> png(QFile& file)
{
    uchar head[24];
    if (file.read(reinterpret_cast<char*>(head), sizeof head) != sizeof head)
        return std::nullopt;
    static const uchar signature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    if (std::memcmp(head, signature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return std::nullopt;
    const quint32 width = bigEndian(head + 16, 4);
    const quint32 height = bigEndian(head + 20, 4);
    if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff)
        return std::nullopt;
    return MediaType{QStringLiteral("image/png"), QSize(int(width), int(height))};
}

// JPEG: the start of image, then segment after segment up to the first
// start of frame, which holds height and width.
std::optional<MediaType> jpeg(QFile& file)
{
    uchar start[3];
    if (file.read(reinterpret_cast<char*>(start), 3) != 3 || start[0] != 0xff || start[1] != 0xd8 || start[2] != 0xff)
        return std::nullopt;
    qint64 at = 2;
    for (int segments = 0; segments < 256; ++segments) {
        uchar marker[4];
        if (!file.seek(at) || file.read(reinterpret_cast<char*>(marker), 2) != 2 || marker[0] != 0xff)
            return std::nullopt;
        qint64 pos = at + 1;
        while (marker[1] == 0xff) {  // fill bytes
            if (file.read(reinterpret_cast<char*>(marker + 1), 1) != 1)
                return std::nullopt;
            ++pos;
        }
        const uchar code = marker[1];
        if (code == 0xd8 || code == 0x01 || (code >= 0xd0 && code <= 0xd7)) {  // no length
            at = pos + 1;
            continue;
        }
        if (code == 0xd9 || code == 0xda)  // end of image or start of scan before any frame
            return std::nullopt;
        uchar length[2];
        if (file.read(reinterpret_cast<char*>(length), 2) != 2)
            return std::nullopt;
        const quint32 size = bigEndian(length, 2);
        if (size < 2)
            return std::nullopt;
        const bool frame = code >= 0xc0 && code <= 0xcf && code != 0xc4 && code != 0xc8 && code != 0xcc;
        if (frame) {
            uchar header[5];
            if (size < 7 || file.read(reinterpret_cast<char*>(header), 5) != 5)
                return std::nullopt;
            const int height = int(bigEndian(header + 1, 2));
            const int width = int(bigEndian(header + 3, 2));
            if (width == 0 || height == 0)
                return std::nullopt;
            return MediaType{QStringLiteral("image/jpeg"), QSize(width, height)};
        }
        at = pos + 1 + size;
    }
    return std::nullopt;
}

MediaType askQt(const QString& path)
{
    static const QMimeDatabase mimes;
    MediaType type{mimes.mimeTypeForFile(path, QMimeDatabase::MatchContent).name(), {}};
    if (type.mime.startsWith(QStringLiteral("image/")))
        type.size = QImageReader(path).size();
    return type;
}

}  // namespace

MediaType mediaTypeOf(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        char first = 0;
        if (file.peek(&first, 1) == 1) {
            const auto known = uchar(first) == 0x89 ? png(file) : uchar(first) == 0xff ? jpeg(file) : std::nullopt;
            if (known)
                return *known;
        }
    }
    return askQt(path);
}

}  // namespace phonesim
