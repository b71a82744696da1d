#pragma once
// Reading the media host's replies into records. A reply of the wrong shape
// fails the operation with a type error; nothing is repaired, except that
// negative sizes read as unknown and negative dates and dimensions as 0, so no
// negative number reaches a formatter or a total, and an item of a page with
// an empty uri or a number no integer holds (NaN) is left out and counted as
// skipped rather than failing the whole page.
#include <QSet>
#include <QString>

#include "app/core/utils/Result.h"
#include "app/services/media/MediaRecords.h"
#include "engine/Value.h"

namespace bn {

// A number (int or double) cut toward zero; NaN, infinities and values beyond
// 64 bits are wrong shapes. Null gives `ifNull`; absent (nullptr) too unless required.
Result<qint64> readMediaNumber(const engine::Value* value, const char* key, bool required, qint64 ifNull = 0);

Result<MediaAccess> readMediaAccess(const engine::Value& reply);
Result<MediaItem> readMediaItem(const engine::Value& value);
Result<MediaItems> readMediaItems(const engine::Value& reply);  // the "documents" reply
Result<MediaPage> readMediaPage(const engine::Value& reply);
Result<MediaMeasurement> readMediaMeasurement(const engine::Value& reply, const MediaItem& item);
// The "measureMany" reply: one entry per item, in order; an entry that is
// null or not a sound measurement is none (that item is not measured).
Result<std::vector<std::optional<MediaMeasurement>>> readMediaMeasurements(const engine::Value& reply,
                                                                           const MediaItems& items);
Result<DeletionOutcome> readDeletionOutcome(const engine::Value& reply);
Result<QSet<QString>> readMediaScope(const engine::Value& reply);
inline const QString kSelectionCancelled = QStringLiteral("File selection cancelled.");
// The sentence for the user.
Result<QString> readPickedDocuments(const engine::Value& reply);

}  // namespace bn
