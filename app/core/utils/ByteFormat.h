#pragma once
// Byte counts as short texts for the screens, independent of the user's locale.
//
//   formatBytes(1280)            -> "1.3 KiB"   (file, folder and media sizes; units of 1024)
//   formatStorageBytes(1500000)  -> "1.5 MB"    (capacity, free space, cleanup totals, and every size on
//                                                the phone screens, as a phone shows sizes; units of 1000)
//   formatBytes(-1)              -> "—"         (display form never fails)
//   tryFormatBytes(-1)           -> Error::argument("Must be nonnegative", "bytes")
//
// The unit is chosen before rounding (1,048,575 bytes give "1024.0 KiB"), at
// most four divisions happen (2 * 1024^5 bytes give "2048.0 TiB"), and the
// one decimal comes from rounding the exact binary value of the quotient to
// the nearest, halves away from zero (1.25 -> "1.3", 1.15 as a double is
// just below 1.15 -> "1.1").
#include <QString>
#include <QtGlobal>

#include "app/core/utils/Result.h"

namespace bn {

// Shown instead of a size that cannot be formatted (a negative count): "—".
inline QString noSizeText() { return QString(QChar(0x2014)); }

// Checked forms: a negative count fails with the argument error
// ("bytes", "Must be nonnegative").
Result<QString> tryFormatBytes(qint64 bytes);
Result<QString> tryFormatStorageBytes(qint64 bytes);

// Display forms for widgets: "—" for a negative count, never fail.
QString formatBytes(qint64 bytes);
QString formatStorageBytes(qint64 bytes);

// Sums for display totals: clamp at the int64 limits instead of overflowing.
qint64 saturatingAdd(qint64 a, qint64 b);

}  // namespace bn
