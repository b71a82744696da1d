#pragma once
// A count with its noun in the singular or the plural: "1 item", "3 items".
//
//   countText(n, QStringLiteral("file"), QStringLiteral("files"))
#include <QString>

namespace bn {

inline QString countText(qint64 count, const QString& one, const QString& many)
{
    return QString::number(count) + u' ' + (count == 1 ? one : many);
}

}  // namespace bn
