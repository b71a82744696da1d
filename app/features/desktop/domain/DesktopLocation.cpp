/*
 * Reads one location from a host map, stopping at the first required text that is missing or
 * mistyped.
 */
#include "app/features/desktop/domain/DesktopLocation.h"

namespace bn {

Result<DesktopLocation> DesktopLocation::fromMap(const engine::Value& map)
{
    if (!map.isMap())
        return Error::type(QStringLiteral("Location must be a map"));
    DesktopLocation location;
    const std::pair<const char*, std::string*> texts[] = {
        {"id", &location.id}, {"path", &location.path}, {"kind", &location.kind}};
    for (const auto& [key, target] : texts) {
        const engine::Value* v = map.find(key);
        const std::string* s = v ? v->asString() : nullptr;
        if (!s)
            return Error::type(QStringLiteral("Location \"%1\" must be text").arg(QLatin1String(key)));
        *target = *s;
    }
    // Availability is optional: a missing or non-boolean value reads as false and raises no error,
    // unlike the three texts above.
    const engine::Value* available = map.find("available");
    location.available = available && available->asBool() == std::optional<bool>(true);
    return location;
}

}  // namespace bn
