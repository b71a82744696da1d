/*
 * Builds and reads the reply to a load. Only the locations are required, and one bad location
 * fails the whole reply with that location's own error. The two optional keys are left out when
 * there is nothing to say, not written as null.
 */
#include "protocol/LoadReply.h"

namespace protocol {

engine::Value LoadReply::toValue() const
{
    engine::List list;
    list.reserve(locations.size());
    for (const auto& location : locations)
        list.push_back(location.toValue());
    engine::Map map{{load_key::locations, std::move(list)}};
    if (scan)
        map.emplace_back(load_key::scan, *scan);
    if (notice)
        map.emplace_back(load_key::notice, *notice);
    return map;
}

Decoded<LoadReply> LoadReply::fromValue(const engine::Value& reply)
{
    if (!reply.isMap())
        return ShapeError{"The load reply must be a map"};
    const engine::Value* locations = reply.find(load_key::locations);
    const engine::List* list = locations ? locations->asList() : nullptr;
    if (!list)
        return ShapeError{"The load reply \"locations\" must be a list"};
    LoadReply result;
    result.locations.reserve(list->size());
    for (const auto& item : *list) {
        auto location = Location::fromValue(item);
        if (!location)
            return location.error();
        result.locations.push_back(std::move(location).value());
    }
    // A key that holds null still fills the optional, so a filled scan means that the key was
    // there, not that it holds a document.
    if (const engine::Value* scan = reply.find(load_key::scan))
        result.scan = *scan;
    // Absent is accepted, but a null here is refused like any other value that is not text.
    if (const engine::Value* notice = reply.find(load_key::notice)) {
        const std::string* text = notice->asString();
        if (!text)
            return ShapeError{"The load reply \"notice\" must be text"};
        result.notice = *text;
    }
    return result;
}

}  // namespace protocol
