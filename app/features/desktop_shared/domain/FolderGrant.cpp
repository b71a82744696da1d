/*
 * Builds a folder grant from a protocol location, decoding it from an engine map first where
 * needed.
 */
#include "app/features/desktop_shared/domain/FolderGrant.h"

namespace bn {

FolderGrant FolderGrant::from(const protocol::Location& location)
{
    // The values go in by position and the first three are all strings, so reordering the struct's
    // fields would still compile but mix them up.
    return FolderGrant{location.id, location.path, location.kind, location.available};
}

Result<FolderGrant> FolderGrant::fromMap(const engine::Value& map)
{
    const auto location = protocol::Location::fromValue(map);
    if (!location)
        return Error::type(QString::fromStdString(location.error().message));
    return from(location.value());
}

}  // namespace bn
