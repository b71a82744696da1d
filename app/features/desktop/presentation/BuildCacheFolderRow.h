#pragma once
// One generated folder as a row of the Build caches list: the project's name
// and the kind, size and file count, the path inside its location, the last
// outcome and the tick.
#include <QString>

#include "app/core/widgets/CardRowModel.h"
#include "app/features/desktop/domain/GeneratedFolder.h"

namespace bn::build_cache_row {

// The row's key is the folder's path.
CardRow make(const GeneratedFolder& folder, bool checked, bool enabled, const QString& error);

QString titleText(const GeneratedFolder& folder);
QString sizeText(const GeneratedFolder& folder);
QString relativePath(const GeneratedFolder& folder);

}  // namespace bn::build_cache_row
