/*
 * Percent-encodes path bytes through QByteArray, with "/" exempted so separators survive.
 */
#include "base/PercentEncoding.h"

#include <QByteArray>

namespace bn {

std::string percentEncodePath(std::string_view path)
{
    return QByteArray(path.data(), static_cast<qsizetype>(path.size())).toPercentEncoding("/").toStdString();
}

}  // namespace bn
