#pragma once
// Telling scanned items apart where their names do not: the folder of an
// item, and the names more than one item carries.
#include <QSet>
#include <QString>

#include "app/services/media/MediaRecords.h"

namespace bn {

// The folder part of the item's path ("DCIM/Camera"); empty when it names none.
QString itemFolder(const MediaItem& item);
// The names more than one of the items carry.
QSet<QString> repeatedNames(const MediaItems& items);

}  // namespace bn
