#pragma once
// One generated folder as a row of the Build caches list: the project's name
// and the kind, size and file count, the path inside its location, the last
// outcome and the tick.
#include <QString>

#include "app/core/widgets/CardRowModel.h"
#include "app/features/build_caches/domain/GeneratedFolder.h"

namespace bn::build_cache_row {

// The row's key is the folder's path. `texts`, when given, is a row made
// earlier for a folder with the same texts (sameTexts): its texts are kept
// instead of formatted again, which is most of the cost of a long list.
CardRow make(const GeneratedFolder& folder, bool checked, bool enabled, const QString& error,
             const CardRow* texts = nullptr);
// Whether both folders show the same key, title and lines.
bool sameTexts(const GeneratedFolder& a, const GeneratedFolder& b);

QString titleText(const GeneratedFolder& folder);
QString sizeText(const GeneratedFolder& folder);
QString relativePath(const GeneratedFolder& folder);

}  // namespace bn::build_cache_row
