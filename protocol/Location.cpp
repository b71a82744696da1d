/*
 * Writes a folder grant as a map and reads it back, strict about its texts but lenient about the
 * flag.
 */
#include "protocol/Location.h"

namespace protocol {

engine::Value Location::toValue() const
{
    return engine::Map{{location_key::id, id},
                       {location_key::kind, kind},
                       {location_key::path, path},
                       {location_key::available, available}};
}

Decoded<Location> Location::fromValue(const engine::Value& map)
{
    if (!map.isMap())
        return ShapeError{"Location must be a map"};
    Location location;
    // Pairs each key with the field it fills, in the order of the tests: a map without path and
    // kind is refused for path. Any text passes as a kind.
    const std::pair<const char*, std::string*> texts[] = {
        {location_key::id, &location.id}, {location_key::path, &location.path}, {location_key::kind, &location.kind}};
    for (const auto& [key, target] : texts) {
        const engine::Value* v = map.find(key);
        const std::string* s = v ? v->asString() : nullptr;
        if (!s)
            return ShapeError{std::string("Location \"") + key + "\" must be text"};
        *target = *s;
    }
    // A missing key or another type counts as false and is no error.
    const engine::Value* available = map.find(location_key::available);
    location.available = available && available->asBool() == std::optional<bool>(true);
    return location;
}

}  // namespace protocol
