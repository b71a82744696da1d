/*
 * Writes a count in the default locale, followed by its noun. Only exactly 1 takes the singular,
 * so 0 and -1 take the plural.
 */
#include "app/core/utils/CountText.h"

#include <QLocale>

namespace bn {

QString localeNumber(qint64 count) { return QLocale().toString(count); }

QString countText(qint64 count, const char* one, const char* many)
{
    return countText(count, QString::fromLatin1(one), QString::fromLatin1(many));
}

QString countText(qint64 count, const QString& one, const QString& many)
{
    return localeNumber(count) + QLatin1Char(' ') + (count == 1 ? one : many);
}

}  // namespace bn
