/*
 * Supplies the default clock, which reads the system's UTC time afresh at each call.
 */
#include "app/features/file_library/application/DesktopLibraryServices.h"

namespace bn {

const Provider<std::function<QDateTime()>> desktopLibraryClockProvider{
    "desktopLibraryClock",
    [](Ref&) { return std::function<QDateTime()>([] { return QDateTime::currentDateTimeUtc(); }); }};

}  // namespace bn
