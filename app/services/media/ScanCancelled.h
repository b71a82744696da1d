#pragma once
// The signal that ends a scan or an analysis early: a cancel check answers
// true, and the running work fails with scanCancelled().
#include <functional>

#include "app/core/utils/Result.h"

namespace bn {

// Answers true when the running work must stop.
using CancelCheck = std::function<bool()>;

inline Error scanCancelled() { return Error::host(QStringLiteral("cancelled"), QStringLiteral("Scan cancelled")); }
inline bool isScanCancelled(const Error& error)
{
    return error.kind == ErrorKind::Host && error.code == QLatin1String("cancelled");
}

}  // namespace bn
