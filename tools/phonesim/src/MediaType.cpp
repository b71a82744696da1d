#include "tools/phonesim/src/MediaType.h"

#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

#include "base/Fd.h"

namespace phonesim {

namespace {

quint32 bigEndian(const uchar* p, int bytes)
{
    quint32 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

// Reads the file in small blocks with pread: a header is a few dozen bytes,
// and a buffered read would fetch 16 KiB at every seek.
class HeaderReader {
public:
    explicit HeaderReader(int fd) : fd_(fd) {}
    // `count` bytes at `at`, or nullptr past the end or on an error.
    const uchar* at(qint64 at, int count)
    {
        if (at < start_ || at + count > start_ + size_) {
            ssize_t got;
            do
                got = ::pread(fd_, block_, sizeof block_, off_t(at));
            while (got < 0 && errno == EINTR);
            start_ = at;
            size_ = got < 0 ? 0 : got;
        }
        if (at + count > start_ + size_)
            return nullptr;
        return block_ + (at - start_);
    }

private:
    int fd_;
    uchar block_[4096];
    qint64 start_ = 0;
    qint64 size_ = 0;
};

// PNG: the signature, then the IHDR chunk with width and height.
std::optional<MediaType> png(HeaderReader& reader)
{
    const uchar* head = reader.at(0, 24);
    static const uchar signature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    if (!head || std::memcmp(head, signature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return std::nullopt;
    const quint32 width = bigEndian(head + 16, 4);
    const quint32 height = bigEndian(head + 20, 4);
    if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff)
        return std::nullopt;
    return MediaType{QStringLiteral("image/png"), QSize(int(width), int(height))};
}

// JPEG: the start of image, then segment after segment up to the first
// start of frame, which holds height and width.
std::optional<MediaType> jpeg(HeaderReader& reader)
{
    const uchar* start = reader.at(0, 3);
    if (!start || start[0] != 0xff || start[1] != 0xd8 || start[2] != 0xff)
        return std::nullopt;
    qint64 at = 2;
    for (int segments = 0; segments < 256; ++segments) {
        const uchar* marker = reader.at(at, 2);
        if (!marker || marker[0] != 0xff)
            return std::nullopt;
        qint64 pos = at + 1;
        while (marker[1] == 0xff) {  // fill bytes
            ++pos;
            if (!(marker = reader.at(pos - 1, 2)))
                return std::nullopt;
        }
        const uchar code = marker[1];
        if (code == 0xd8 || code == 0x01 || (code >= 0xd0 && code <= 0xd7)) {  // no length
            at = pos + 1;
            continue;
        }
        if (code == 0xd9 || code == 0xda)  // end of image or start of scan before any frame
            return std::nullopt;
        const uchar* length = reader.at(pos + 1, 2);
        if (!length)
            return std::nullopt;
        const quint32 size = bigEndian(length, 2);
        if (size < 2)
            return std::nullopt;
        const bool frame = code >= 0xc0 && code <= 0xcf && code != 0xc4 && code != 0xc8 && code != 0xcc;
        if (frame) {
            const uchar* header = reader.at(pos + 3, 5);
            if (size < 7 || !header)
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

// The same from the open file, whatever its name (a name that is not UTF-8
// has no QString that opens it).
MediaType askQt(int fd)
{
    static const QMimeDatabase mimes;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return {};
    MediaType type{mimes.mimeTypeForData(&file).name(), {}};
    if (type.mime.startsWith(QStringLiteral("image/")) && file.seek(0))
        type.size = QImageReader(&file).size();
    return type;
}

}  // namespace

MediaType mediaTypeOf(int fd)
{
    HeaderReader reader(fd);
    const uchar* first = reader.at(0, 1);
    const auto known = !first           ? std::nullopt
                       : *first == 0x89 ? png(reader)
                       : *first == 0xff ? jpeg(reader)
                                        : std::nullopt;
    return known ? *known : askQt(fd);
}

MediaType mediaTypeOf(const QString& path)
{
    const bn::fs::UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    return fd.valid() ? mediaTypeOf(fd.get()) : askQt(path);
}

}  // namespace phonesim
