#include "app/core/utils/CountText.h"

#include <QLocale>

namespace bn {

QString localeNumber(qint64 count) { return QLocale().toString(count); }

QString countText(qint64 count, const char* one, const char* many)
{
    return localeNumber(count) + QLatin1Char(' ') + QString::fromLatin1(count == 1 ? one : many);
}

}  // namespace bn
