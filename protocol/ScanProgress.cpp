/*
 * Writes one progress event as a map, with the paths in the order held, so the newest stays first.
 */
#include "protocol/ScanProgress.h"

#include "protocol/DesktopMethods.h"

namespace protocol {

engine::Value ScanProgress::toValue() const
{
    return engine::Value(engine::Map{
        {progress_key::session, session},
        {progress_key::checked, engine::Value::integer(checked)},
        {progress_key::paths, engine::Value(engine::List(paths.begin(), paths.end()))},
    });
}

}  // namespace protocol
