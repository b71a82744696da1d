#pragma once
// Large files: the items at or above a minimum size, of one file kind,
// largest first.
#include <QString>

#include "app/services/media/MediaRecords.h"

namespace bn {

enum class FileKind { All, Videos, Images, Documents, Other };

QString fileKindLabel(FileKind kind);
bool isOfKind(const MediaItem& item, FileKind kind);
// Size at least `minimum` (known or not) and of `kind`.
bool isLargeFile(const MediaItem& item, qint64 minimum, FileKind kind = FileKind::All);
// Size at least `minimum` (known or not) and of `kind`; largest first, equal
// sizes by uri.
MediaItems largeFiles(const MediaItems& items, qint64 minimum, FileKind kind = FileKind::All);

}  // namespace bn
