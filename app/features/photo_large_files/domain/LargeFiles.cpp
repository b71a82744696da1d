/*
 * Filters a scan's items by size and file kind and sorts what is left, with the kinds decided
 * partly by flags on the item and partly by its MIME type.
 */
#include "app/features/photo_large_files/domain/LargeFiles.h"

#include <algorithm>

namespace bn {

namespace {

// The substring tests catch the long office types, such as
// application/vnd.oasis.opendocument.text, without listing each one.
bool isDocumentType(const QString& mime)
{
    return mime.startsWith(QStringLiteral("text/")) || mime == QLatin1String("application/pdf")
           || mime.contains(QStringLiteral("document")) || mime.contains(QStringLiteral("sheet"))
           || mime.contains(QStringLiteral("presentation"));
}

}  // namespace

QString fileKindLabel(FileKind kind)
{
    switch (kind) {
    case FileKind::All:
        return QStringLiteral("All files");
    case FileKind::Videos:
        return QStringLiteral("Videos");
    case FileKind::Images:
        return QStringLiteral("Photos");
    case FileKind::Documents:
        return QStringLiteral("Documents");
    case FileKind::Other:
        return QStringLiteral("Other");
    }
    // Reached only by a value outside the enum. With no default case, a compiler can warn when a
    // new kind is not handled.
    return {};
}

bool isOfKind(const MediaItem& item, FileKind kind)
{
    switch (kind) {
    case FileKind::All:
        return true;
    case FileKind::Videos:
        return item.isVideo();
    case FileKind::Images:
        return item.isImage();
    case FileKind::Documents:
        // Both the flag and the type are needed: a flagged item of type application/zip falls
        // under Other, unless it counts as an image or a video.
        return item.isDocument && isDocumentType(item.mime);
    case FileKind::Other:
        return !item.isImage() && !item.isVideo() && !isDocumentType(item.mime);
    }
    return false;
}

bool isLargeFile(const MediaItem& item, qint64 minimum, FileKind kind)
{
    return item.size >= minimum && isOfKind(item, kind);
}

MediaItems largeFiles(const MediaItems& items, qint64 minimum, FileKind kind)
{
    MediaItems large;
    std::copy_if(items.begin(), items.end(), std::back_inserter(large),
                 [&](const MediaItem& item) { return isLargeFile(item, minimum, kind); });
    std::stable_sort(large.begin(), large.end(), [](const MediaItem& a, const MediaItem& b) {
        return a.size != b.size ? a.size > b.size : a.uri < b.uri;
    });
    return large;
}

}  // namespace bn
