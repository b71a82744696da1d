/*
 * Supplies the default clock, which reads the system time anew at each call.
 */
#include "app/features/build_caches/application/BuildCacheServices.h"

namespace bn {

const Provider<std::function<QDateTime()>> buildCacheClockProvider{
    "buildCacheClock", [](Ref&) { return std::function<QDateTime()>([] { return QDateTime::currentDateTime(); }); }};

}  // namespace bn
