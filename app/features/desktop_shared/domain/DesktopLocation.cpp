/*
 * Converts a protocol location into the app's own type, either directly or after decoding an
 * engine map, and passes a decoding failure on as a Type error with the protocol's message.
 */
#include "app/features/desktop_shared/domain/DesktopLocation.h"

namespace bn {

DesktopLocation DesktopLocation::from(const protocol::Location& location)
{
    return DesktopLocation{location.id, location.path, location.kind, location.available};
}

Result<DesktopLocation> DesktopLocation::fromMap(const engine::Value& map)
{
    const auto location = protocol::Location::fromValue(map);
    if (!location)
        return Error::type(QString::fromStdString(location.error().message));
    return from(location.value());
}

}  // namespace bn
