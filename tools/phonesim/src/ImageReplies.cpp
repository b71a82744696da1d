/*
 * Produces image bytes for replies: a stored file unchanged, a smaller JPEG made from it, or a
 * tiny PNG assembled by hand from chunks with valid checksums.
 */
#include "tools/phonesim/src/ImageReplies.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QtEndian>
#include <array>

namespace phonesim {

namespace {

// The table holds the result of eight bit steps for each byte value, so the loop needs one lookup
// per byte. It is built once, on the first call.
quint32 crc32(const QByteArray& data)
{
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : data)
        c = table[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// The length counts the data alone, while the checksum covers type and data: for a 13-byte header
// the length is 13 and the checksum runs over 17 bytes. The type must have four characters.
QByteArray chunk(const char* type, const QByteArray& data)
{
    QByteArray body = QByteArray(type, 4) + data;
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    out += body;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(body), crc.data());
    return out + crc;
}

}  // namespace

std::optional<QByteArray> imageReply(const QString& path, int maxSide)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    if (maxSide <= 0 || (size.isValid() && size.width() <= maxSide && size.height() <= maxSide)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }
    // Has to be set before read(). With maxSide 1000, a 4000 x 3000 picture becomes 1000 x 750.
    if (size.isValid())
        reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    QImage image;
    if (!reader.read(&image))
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 85))
        return std::nullopt;
    return bytes;
}

QByteArray decompressionBombPng()
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(60000, header.data());
    qToBigEndian<quint32>(60000, header.data() + 4);
    header[8] = 8;  // bit depth
    header[9] = 2;  // RGB
    // An IDAT of a zlib stream that never ends: the pixels are never there.
    const QByteArray idat = QByteArray::fromHex("789c");
    // The sizes add up to 59 bytes: 8 for the signature, 25 for the header chunk, 14 for the data
    // chunk and 12 for the empty end chunk.
    return QByteArray::fromHex("89504e470d0a1a0a") + chunk("IHDR", header) + chunk("IDAT", idat) + chunk("IEND", {});
}

engine::Bytes toBytes(const QByteArray& bytes) { return engine::Bytes(bytes.begin(), bytes.end()); }

}  // namespace phonesim
