#pragma once
// A count and its noun for the screens, the number written as the user's
// locale writes it (thousands separators included):
//
//   countText(1, "folder", "folders")        -> "1 folder"
//   countText(32094, "item", "items")        -> "32,094 items"  (in an English locale)
#include <QString>
#include <QtGlobal>

namespace bn {

// The number alone, in the user's locale.
QString localeNumber(qint64 count);
QString countText(qint64 count, const char* one, const char* many);
QString countText(qint64 count, const QString& one, const QString& many);

}  // namespace bn
